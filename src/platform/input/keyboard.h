// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard: the key buffer, readKey that never waits, and the blocking waits that
// the program's "poll until a key" loops use so that waiting costs no CPU. Keys come
// from the backend (the window's keyboard) and from a key script (FENK_KEYS).
//
// Every read and wait is a pump point: it hands the screen to the backend to present
// and collects the backend's input events.
//
// Script timing: a plain scripted key is typed when the program next blocks for a
// key and none is waiting; a key held back with <wait MS> is typed MS milliseconds
// after the previous key was taken (after the start of the run for the first key),
// whatever the program is doing, so non-blocking polls see it too. Shots are taken at
// the next blocking wait, or when the next held key is typed, whichever comes first.
//
// Without a real keyboard (headless), a run that nothing can ever answer ends: a
// blocking wait when the script is used up (or there is none) or no key has come for
// the timeout, and a poll when no key has been taken for the timeout (the script's
// next key is a plain one, which polls never see, or one held back longer). The
// default handler prints one line on standard error, naming that key, and exits with 3.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/key_script.h"
#include "platform/video_backend.h"

namespace fenk::platform {

class Clock;
class ScreenModel;

class Keyboard {
 public:
  Keyboard(VideoBackend& video, const Clock& clock, const ScreenModel& model);

  // Installs the key script; its first hold counts from now.
  void setScript(KeyScript script);
  void setScript(const std::vector<ScriptStep>& steps) { setScript(KeyScript(steps)); }
  bool hasScript() const { return scripted_; }
  // Seconds without a key after which a headless run waiting for one ends (exit 3).
  void setTimeout_s(double seconds) { timeout_s_ = seconds; }
  // Called (instead of ending the process with exit status 3) when a headless wait can
  // never be answered; tests install their own. When the handler returns, the keyboard
  // acts as after requestQuit.
  void setOnStarved(std::function<void(const std::string& why)> handler) {
    onStarved_ = std::move(handler);
  }
  // Writes a shot of the given page (-1: the shown page) to the file; set by the platform.
  void setShotWriter(std::function<void(const std::string& file, int page)> writer) {
    shotWriter_ = std::move(writer);
  }

  // The oldest waiting key, or "" at once when none is waiting.
  std::string readKey();
  // Blocks until a key is waiting and takes it: the poll-until-a-key loops.
  std::string waitKey();
  // Waits until a key is waiting, without taking it, or until timeout_ms passes
  // (negative: no limit). True when a key is waiting; at once when one already is.
  bool waitForKeyPress(std::int64_t timeout_ms);
  // Waits n seconds or until a key is pressed; the key stays in the buffer. n = 0,
  // n < 0 and n >= 131072 wait for a key only.
  void sleepSeconds(std::int32_t n);
  // A pause of up to us microseconds for a loop that polls hardware, so that waiting
  // for a status line costs next to no CPU. It is no wait for a key: it returns at once
  // when a key is waiting, ends early when a key arrives from the keyboard or a held
  // scripted key falls due, types no plain scripted key and takes no shot.
  void pause_us(int us);
  // Puts a key at the end of the buffer (tests, and the backend's key events).
  void pushKey(std::string key) { buffer_.push_back(std::move(key)); }
  bool keyWaiting() const { return quitRequested() || !buffer_.empty(); }
  // Closing the window, a lost display, SIGINT, SIGTERM or SIGHUP: from now on every
  // read and wait answers ESC at once, so that whatever runs ends as its ESC path
  // would; the command loop sees quitRequested() at its next key and leaves as Q does.
  // Safe to call from a signal handler.
  void requestQuit() { quit_.store(true, std::memory_order_relaxed); }
  bool quitRequested() const { return quit_.load(std::memory_order_relaxed); }
  // For a platform operation that waits on the host (a printer that takes its time):
  // takes in the backend's pending events without waiting, so that closing the window
  // or a quit signal is seen; the keys stay in the buffer. True once a quit is requested.
  bool quitRequestedWhileWaiting() {
    video_.pumpEvents(buffer_, 0);
    return quitRequested();
  }
  std::size_t waitingCount() const { return buffer_.size(); }

 private:
  std::int64_t now_ms() const;
  std::int64_t starveAfter_ms() const;
  // Backend events without waiting, at most once every few milliseconds.
  void pollBackend(std::int64_t now);
  // Types the next held key when it is due, after the shots in front of it.
  void feedHeldKey(std::int64_t now);
  void takeShotsAtFront();
  // Types the next script key when it is a plain one; true when it did.
  bool typePlainKey();
  // When the next script key is a held one: the moment it becomes due.
  std::optional<std::int64_t> heldKeyDue() const;
  // The script step of the next key to type, if any is left.
  std::optional<std::size_t> nextScriptKey() const;
  std::string take(std::int64_t now);
  void starve(const std::string& why);

  VideoBackend& video_;
  const Clock& clock_;
  const ScreenModel& model_;
  KeyBuffer buffer_;
  KeyScript script_;
  std::size_t next_ = 0;  // the first script step not yet carried out
  bool scripted_ = false;
  // Keys in the buffer up to and including the last one the script typed: the next
  // script key waits until it reaches 0.
  std::size_t scriptKeyDepth_ = 0;
  std::int64_t lastTaken_ms_ = 0;  // when the last key was taken (or the run started)
  std::int64_t lastPump_ms_ = -1000;
  double timeout_s_ = 10.0;
  std::atomic<bool> quit_{false};
  std::function<void(const std::string&)> onStarved_;
  std::function<void(const std::string&, int)> shotWriter_;
};

}  // namespace fenk::platform
