// SPDX-License-Identifier: GPL-3.0-or-later
// A platform for the adapter tests: headless, the simulated adapter answering at its
// first status read, and a clock that moves only when the program blocks in a wait
// (a wait of n ms moves it n ms on), so the host-clock and STOP-mode waits take no
// real time and their lengths can be asserted. Keys can be queued at once or made to
// arrive at a moment of that clock. The rig records the pages (drawing, shown) each
// time the keyboard presents the screen, and reads the port log back as lines.
//
// Expected port traffic is written as a list of line operations ("cycle status D1D7
// AF idle") and played on a second, fresh rig: the single operations are checked
// byte by byte against literal tables elsewhere, so these lists check the order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "adapter/port_lines.h"
#include "platform/platform.h"
#include "platform/ports/port_sim.h"
#include "state/scope_state.h"
#include "support/glyph_reader.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::test {

class ManualTime final : public platform::TimeSource {
 public:
  platform::LocalTime now() const override { return {}; }
  std::int64_t monotonic_ms() const override { return ms; }
  std::int64_t ms = 0;
};

class SteppingVideo final : public platform::VideoBackend {
 public:
  explicit SteppingVideo(ManualTime& time) : time_(time) {}
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const platform::ScreenModel& model) override {
    std::pair<int, int> p{model.drawPage(), model.shownPage()};
    if (pages.empty() || pages.back() != p) pages.push_back(p);
    if (onPresent) onPresent(model);
  }
  void pumpEvents(platform::KeyBuffer& keys, int timeout_ms) override {
    deliver(keys);
    if (timeout_ms <= 0 || !keys.empty()) return;
    std::int64_t until = time_.ms + timeout_ms;
    if (!timedKeys.empty()) until = std::min(until, timedKeys.begin()->first);
    time_.ms = std::max(time_.ms, until);
    deliver(keys);
  }
  bool hasKeyboard() const override { return false; }
  void showNotice(const std::string& text) override { notices.push_back(text); }

  std::multimap<std::int64_t, std::string> timedKeys;
  std::vector<std::string> notices;
  std::vector<std::pair<int, int>> pages;
  std::function<void(const platform::ScreenModel&)> onPresent;

 private:
  void deliver(platform::KeyBuffer& keys) {
    while (!timedKeys.empty() && timedKeys.begin()->first <= time_.ms) {
      keys.push_back(timedKeys.begin()->second);
      timedKeys.erase(timedKeys.begin());
    }
  }
  ManualTime& time_;
};

struct AdapterRig {
  AdapterRig() {
    dir = freshFolder("fenk-adapter");

    TestPlatformOptions options;
    auto t = std::make_unique<ManualTime>();
    time = t.get();
    auto v = std::make_unique<SteppingVideo>(*time);
    video = v.get();
    options.video = std::move(v);
    options.time = std::move(t);
    options.textOut = &textOut;
    TestPlatform made = makeTestPlatform(std::move(options));
    io = std::move(made.io);
    sound = made.sound;
    io->keys.setTimeout_s(1e9);
    io->keys.setOnStarved([](const std::string&) { throw KeysExhausted{}; });
    recordFailures(*io, s, trapped);
    platform::openStartupScreen(*io);
    adapter::addressPortRegisters(s);

    std::string error;
    io->ports.configure("sim", (dir / "port.log").string(), error);
    io->ports.setSimulationSettings(&s.current);  // as main gives it
    sim().setTiming({0, 0});
    video->pages.clear();
  }
  ~AdapterRig() {
    io.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  platform::SimulatedAdapter& sim() { return *io->ports.simulatedAdapter(s.portBase); }

  void keys(std::initializer_list<std::string> ks) {
    for (const auto& k : ks) io->keys.pushKey(k);
  }
  void keyAt(std::int64_t ms, std::string key) { video->timedKeys.emplace(ms, std::move(key)); }

  // The log lines written since the last call (all of them the first time).
  std::vector<std::string> log() {
    io->ports.flushLog();
    std::ifstream in(dir / "port.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A run still in progress at the last call may have grown since.
    std::size_t from = std::min(seen_, lines.size());
    if (from > 0 && from <= lines.size() && lines[from - 1] != lastSeen_) --from;
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    seen_ = lines.size();
    lastSeen_ = lines.empty() ? "" : lines.back();
    return fresh;
  }

  // Text of a row of a page, read back from the pixels ('?' for no glyph).
  std::string rowText(int row, int page) const { return test::rowText(io->screen, row, page); }

  std::filesystem::path dir;
  state::ScopeState s;
  std::unique_ptr<platform::Platform> io;
  ManualTime* time = nullptr;
  SteppingVideo* video = nullptr;
  RecordingSound* sound = nullptr;
  std::ostringstream textOut;
  std::vector<int> trapped;

 private:
  std::size_t seen_ = 0;
  std::string lastSeen_;
};

// The log that a list of line operations writes on a fresh rig, after the idle
// state: cycle (raiseD1LowerD6D7 and pulseAutofeedThenD6), AF (pulseAutofeedThenD6),
// D3D5, D1D7, D2 (pulseD2ThenWait), status (readStatusLine), idle (setIdleLines).
inline std::vector<std::string> expectedLog(const std::string& ops,
                                            std::function<void(AdapterRig&)> setUp = {}) {
  AdapterRig ref;
  if (setUp) setUp(ref);
  ref.s.hostClockSeconds = 0;
  ref.s.current.stopMode = state::kFalse;
  ref.io->keys.pushKey("held");  // ends every wait at once; never read
  adapter::setIdleLines(ref.s, *ref.io);
  ref.log();
  std::istringstream words(ops);
  for (std::string op; words >> op;) {
    if (op == "cycle") {
      adapter::raiseD1LowerD6D7(ref.s, *ref.io);
      adapter::pulseAutofeedThenD6(ref.s, *ref.io);
    } else if (op == "AF") {
      adapter::pulseAutofeedThenD6(ref.s, *ref.io);
    } else if (op == "D3D5") {
      adapter::pulseD3ThenD5(ref.s, *ref.io);
    } else if (op == "D1D7") {
      adapter::lowerD1RaiseD7(ref.s, *ref.io);
    } else if (op == "D2") {
      adapter::pulseD2ThenWait(ref.s, *ref.io);
    } else if (op == "status") {
      adapter::readStatusLine(ref.s, *ref.io);
    } else if (op == "idle") {
      adapter::setIdleLines(ref.s, *ref.io);
    } else {
      ADD_FAILURE() << "unknown operation " << op;
    }
  }
  return ref.log();
}

}  // namespace fenk::test
