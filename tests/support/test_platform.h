// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' platform: makeTestPlatform is the headless platform
// (platform/headless/headless_platform.h) with a fixed clock and a speaker that records
// what it played, unless the caller brings its own parts. TestRig pairs a fresh program state with
// such a platform: text-mode output captured in a string, a recording error trap, a keyboard that
// throws when the program waits for a key no test queued, and a temporary current directory.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/headless/video_headless.h"
#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::test {

class RecordingSound final : public platform::SoundBackend {
 public:
  void beep() override { events.push_back("beep"); }
  void tone(double hz, double ms) override {
    events.push_back("tone " + std::to_string(static_cast<int>(hz)) + " " +
                     std::to_string(static_cast<int>(ms + 0.5)));
  }
  std::vector<std::string> events;
};

// The headless video, keeping the notices it is given (Platform::showNotice) in order.
class NoticeRecordingVideo final : public platform::VideoBackend {
 public:
  bool openGraphics() override { return inner_->openGraphics(); }
  void closeGraphics() override { inner_->closeGraphics(); }
  void present(const platform::ScreenModel& model) override { inner_->present(model); }
  void pumpEvents(platform::KeyBuffer& keys, int timeout_ms) override {
    inner_->pumpEvents(keys, timeout_ms);
  }
  void pause_us(platform::KeyBuffer& keys, int us) override { inner_->pause_us(keys, us); }
  bool hasKeyboard() const override { return inner_->hasKeyboard(); }
  void showNotice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> notices;

 private:
  std::unique_ptr<platform::VideoBackend> inner_ = platform::makeHeadlessVideo();
};

class FixedTime final : public platform::TimeSource {
 public:
  platform::LocalTime now() const override { return time; }
  std::int64_t monotonic_ms() const override;
  platform::LocalTime time{2026, 12, 21, 9, 5, 7, 62};
};

// The parts of a test platform, as for makeHeadlessPlatform, but for two defaults: an
// empty `time` gets a FixedTime and an empty `sound` a RecordingSound.
using TestPlatformOptions = platform::HeadlessParts;

// A platform, and the default parts it was given (null where the options brought
// their own).
struct TestPlatform {
  std::unique_ptr<platform::Platform> io;
  RecordingSound* sound = nullptr;
  FixedTime* time = nullptr;
};

TestPlatform makeTestPlatform(TestPlatformOptions options = {});

// Installs a trap that records each failure number in `trapped` and sets the state's
// errorFlag, as the tests expect a failure to leave it.
void recordFailures(platform::Platform& io, state::ScopeState& s, std::vector<int>& trapped);

// Thrown by the rig's keyboard when the program waits for a key that no test queued.
struct KeysExhausted {};

struct TestRig {
  // The platform in graphics mode with the 43-row grid, page 0 drawn and shown.
  TestRig();
  ~TestRig();

  std::unique_ptr<state::ScopeState> state;
  state::ScopeState& s;
  std::unique_ptr<platform::Platform> io;
  RecordingSound* sound = nullptr;
  FixedTime* time = nullptr;
  std::ostringstream textOut;
  std::vector<int> trapped;                     // failure numbers seen by the recording trap
  std::vector<std::string>* notices = nullptr;  // the notices shown, in order
  std::filesystem::path dir;                    // the temporary current directory
  std::filesystem::path oldDir;

  platform::Screen& screen() { return io->screen; }
  // Queues keys for the program: each string is one key string.
  void keys(std::initializer_list<std::string> ks);
  // Queues every character of `text` as a key.
  void type(std::string_view text);
  // The text of row `row` (1-based) of `page`, read back by matching glyphs; '?' for a
  // cell that is no glyph in a single colour.
  std::string rowText(int row, int page = 0) const;
  int pixel(int page, int x, int y) const { return io->screen.model().pageData(page)[y * 640 + x]; }
};

}  // namespace fenk::test
