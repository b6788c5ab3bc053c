// Keyboard: the key buffer, readKey that never waits, and the blocking waits that
// the program's "poll until a key" loops use so that waiting costs no CPU. Keys come
// from the backend (the window's keyboard) and from a key script (FENK_KEYS).
//
// Script timing: a plain scripted key is typed when the program next blocks for a
// key; a key held back with <wait MS> is typed MS milliseconds after the previous key
// was taken, whatever the program is doing (non-blocking polls see it too). Shots
// are taken at the next blocking wait, or when the next held key is typed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/video_backend.h"

namespace fenk::platform {

class Clock;
class ScreenModel;

struct ScriptStep {
  enum class Kind { Key, Shot };
  Kind kind = Kind::Key;
  std::string key;               // Key: the key string to type
  std::optional<int> hold_ms;    // Key: held back this long after the previous key was taken
  std::string file;              // Shot: PNG to write
  int page = -1;                 // Shot: page 0 or 1, or −1 for the shown page
};

struct KeyScriptParse {
  std::vector<ScriptStep> steps;
  std::string error;  // empty when the script is good
};

// Parses key-script text (see the README for the format).
KeyScriptParse parseKeyScript(std::string_view text);

class Keyboard {
 public:
  Keyboard(VideoBackend& video, const Clock& clock, const ScreenModel& model);

  void setScript(std::vector<ScriptStep> steps);
  // Seconds without a key after which a headless run waiting for one ends (exit 3).
  void setTimeout_s(double seconds) { timeout_s_ = seconds; }
  // Called (instead of ending the process with exit status 3) when a blocking wait can
  // never be answered; tests install their own.
  void setOnStarved(std::function<void(const std::string& why)> handler) { onStarved_ = std::move(handler); }
  // Writes a shot of the given page (−1: the shown page) to the file; set by the platform.
  void setShotWriter(std::function<void(const std::string& file, int page)> writer) {
    shotWriter_ = std::move(writer);
  }

  // The oldest waiting key, or "" at once when none is waiting.
  std::string readKey();
  // Blocks until a key is waiting and takes it: the poll-until-a-key loops.
  std::string waitKey();
  // Waits until a key is waiting, without taking it, or until timeout_ms passes
  // (negative: no limit). True when a key is waiting.
  bool waitForKeyPress(std::int64_t timeout_ms);
  // Waits n seconds or until a key is pressed; the key stays in the buffer. n = 0,
  // n < 0 and n ≥ 131072 wait for a key only.
  void sleepSeconds(std::int32_t n);
  // Puts a key at the end of the buffer (tests, and the backend's key events).
  void pushKey(std::string key) { buffer_.push_back(std::move(key)); }
  bool keyWaiting() const { return !buffer_.empty(); }
  // Closing the window, SIGINT or SIGTERM: from now on every read and wait answers ESC
  // at once, so that whatever runs ends as its ESC path would; the command loop sees
  // quitRequested() at its next key and leaves as Q does.
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  std::size_t waitingCount() const { return buffer_.size(); }

 private:
  void pump(int timeout_ms);
  void feedHeldKeys();
  void takeShotsAtFront();

  VideoBackend& video_;
  const Clock& clock_;
  const ScreenModel& model_;
  KeyBuffer buffer_;
  std::vector<ScriptStep> script_;
  std::size_t next_ = 0;
  std::int64_t lastTaken_ms_ = 0;
  double timeout_s_ = 10.0;
  bool quit_ = false;
  std::function<void(const std::string&)> onStarved_;
  std::function<void(const std::string&, int)> shotWriter_;
};

}  // namespace fenk::platform
