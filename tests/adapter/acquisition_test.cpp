// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition sequences against the simulated adapter: the order of the line
// operations in one shot and update mode, START and STOP mode, with and without
// the host trigger, ESC before the status line is set; the page flips and activity
// marks of update mode; data logging on a clock the test moves; and the messages
// that refuse a run.
#include "adapter/acquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "adapter/adapter_rig.h"
#include "adapter/port_lines.h"
#include "display/plot_frame.h"
#include "platform/ports/port_log.h"

namespace fenk::adapter {
namespace {

const std::string kEsc = "\x1b";

void fillActive(state::ScopeState& s, std::int16_t v) {
  std::fill(s.ch1Samples.begin(), s.ch1Samples.end(), v);
}

// The colours other than 0 in a text cell of a page.
std::set<int> inkOfCell(test::AdapterRig& rig, int page, int row, int column) {
  const std::uint8_t* px = rig.io->screen.model().pageData(page);
  std::set<int> colours;
  for (int y = 8 * (row - 1); y < 8 * row; ++y)
    for (int x = 8 * (column - 1); x < 8 * column; ++x)
      if (px[y * 640 + x] != 0) colours.insert(px[y * 640 + x]);
  return colours;
}

bool allZero(const state::SampleBuffer& b) {
  return std::all_of(b.begin(), b.end(), [](std::int16_t v) { return v == 0; });
}

struct RunCase {
  const char* name;
  bool stopMode;
  bool hostTrigger;
  bool oneShot;
  std::vector<std::string> keys;
  std::string ops;         // the line operations the port must see, in order
  std::int64_t waited_ms;  // the STOP-mode holds
};

TEST(Acquisition, RunsTheLineOperationsInOrder) {
  const RunCase cases[] = {
      {"START one shot", false, false, true, {}, "cycle status D1D7 AF  AF D1D7 AF  AF idle", 0},
      {"START one shot, host trigger",
       false,
       true,
       true,
       {},
       "cycle D3D5 status D1D7 AF  AF D1D7 AF  AF idle",
       0},
      {"STOP one shot", true, false, true, {}, "cycle D3D5 status D1D7  AF idle", 1000},
      {"STOP one shot, host trigger",
       true,
       true,
       true,
       {},
       "cycle D3D5 D3D5 status D1D7  AF idle",
       2000},
      {"START update, two passes",
       false,
       false,
       false,
       {"a", "b", kEsc},
       "cycle  status D1D7 AF cycle  status D1D7 AF cycle  AF D1D7 AF  AF idle",
       0},
      {"START update, host trigger",
       false,
       true,
       false,
       {"a", "b", kEsc},
       "cycle D3D5  status D1D7 AF cycle D3D5  status D1D7 AF cycle D3D5  AF D1D7 AF  AF idle",
       0},
      {"STOP update",
       true,
       false,
       false,
       {"a", "b", kEsc},
       "cycle D3D5  status D1D7 cycle D3D5  status D1D7 cycle D3D5  AF idle",
       0},
      {"STOP update, host trigger: once per pass",
       true,
       true,
       false,
       {"a", kEsc},
       "cycle D3D5 D3D5  status D1D7 cycle D3D5  AF idle",
       0},
      {"ESC first, START one shot: the exit still retrieves",
       false,
       false,
       true,
       {kEsc},
       "cycle  AF D1D7 AF  AF idle",
       0},
      {"ESC first, STOP update", true, false, false, {kEsc}, "cycle D3D5  AF idle", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AdapterRig rig;
    rig.s.current.stopMode = c.stopMode ? state::kTrue : state::kFalse;
    rig.s.hostTrigger = c.hostTrigger ? state::kTrue : state::kFalse;
    fillActive(rig.s, 9);
    setIdleLines(rig.s, *rig.io);
    rig.log();
    for (const auto& k : c.keys) rig.io->keys.pushKey(k);
    runAcquisition(rig.s, *rig.io, c.oneShot);
    EXPECT_EQ(rig.log(), test::expectedLog(c.ops));
    EXPECT_EQ(rig.time->ms, c.waited_ms);
    EXPECT_TRUE(allZero(rig.s.ch1Samples));
    EXPECT_EQ(rig.s.windowStart, c.stopMode ? 32766 - 500 : 0);
    EXPECT_EQ(rig.io->keys.waitingCount(), 0u);
    EXPECT_EQ(rig.io->screen.model().drawPage(), 0);
    EXPECT_EQ(rig.io->screen.model().shownPage(), 0);
    EXPECT_FALSE(rig.sim().armed()) << "the lines end idle";
  }
}

TEST(Acquisition, PollsKeysAndStatusUntilTheAdapterAnswers) {
  // The adapter answers at the fourth read; the keys pressed meanwhile are consumed.
  const auto slow = [](test::AdapterRig& r) { r.sim().setTiming({0, 3}); };
  test::AdapterRig rig;
  slow(rig);
  fillActive(rig.s, 1);
  setIdleLines(rig.s, *rig.io);
  rig.log();
  rig.keys({"1", "2", "3", "4", kEsc});
  runAcquisition(rig.s, *rig.io, false);
  const auto log = rig.log();
  EXPECT_EQ(log, test::expectedLog(
                     "cycle status status status status D1D7 AF cycle  AF D1D7 AF AF idle", slow));
  EXPECT_NE(std::find(log.begin(), log.end(), "in 0x379 0x77 x3"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "in 0x379 0x7F"), log.end());
}

// The log with its one run of empty status reads taken out, and that run's length
// (0 when there is none).
std::pair<std::vector<std::string>, long> withoutTheWait(std::vector<std::string> log) {
  const std::string run = "in 0x379 0x77 x";
  long reads = 0;
  for (auto it = log.begin(); it != log.end(); ++it)
    if (it->rfind(run, 0) == 0 || *it == "in 0x379 0x77") {
      reads = it->size() > run.size() ? std::stol(it->substr(run.size())) : 1;
      log.erase(it);
      break;
    }
  return {log, reads};
}

TEST(Acquisition, WaitsForTheAdaptersAcquisitionWithFewReads) {
  // The adapter at its own timing, on the rig's clock, which moves only in the loop's
  // pauses (by whole milliseconds). The port sees the accesses of an adapter that
  // answers at once, with one run of empty status reads in front of the answer.
  {
    SCOPED_TRACE("one shot, 4096 samples at 2 us: the answer after 8.192 ms");
    test::AdapterRig rig;
    rig.sim().setTiming({});
    rig.s.current.bufferLast = 4095;
    rig.s.current.timePerSample = state::Fixed4::fromRaw(20);
    setIdleLines(rig.s, *rig.io);
    rig.log();
    runAcquisition(rig.s, *rig.io, true);
    EXPECT_EQ(rig.sim().answerTime_us(), 8192) << "the adapter follows the run's settings";
    const auto [log, reads] = withoutTheWait(rig.log());
    EXPECT_EQ(log, test::expectedLog("cycle status D1D7 AF  AF D1D7 AF  AF idle"));
    // Seen within an eighth of the wait (and the clock's millisecond) of the answer.
    EXPECT_GE(rig.time->ms, 9);
    EXPECT_LE(rig.time->ms, 10);
    // The spin's 32 reads, then one read at the end of the pause that lasts until the
    // buffer can be full.
    EXPECT_EQ(reads, 33);
  }
  {
    SCOPED_TRACE("one shot, 32768 samples at 1 us: the answer after 32.768 ms");
    test::AdapterRig rig;
    rig.sim().setTiming({});
    setIdleLines(rig.s, *rig.io);
    rig.log();
    runAcquisition(rig.s, *rig.io, true);
    const auto [log, reads] = withoutTheWait(rig.log());
    EXPECT_EQ(log, test::expectedLog("cycle status D1D7 AF  AF D1D7 AF  AF idle"));
    EXPECT_GE(rig.time->ms, 33);
    EXPECT_LE(rig.time->ms, 34);
    EXPECT_LE(reads, 32 + 5) << "the spin, then pauses of at most 10 ms until the answer";
    ASSERT_EQ(rig.video->notices.size(), 1u) << "a one shot says that its buffer holds zeros";
    EXPECT_NE(rig.video->notices[0].find("zero"), std::string::npos);
  }
  {
    SCOPED_TRACE("update mode, an adapter that never answers, ESC after a second");
    test::AdapterRig rig;
    rig.sim().setTiming({3'600'000'000, 0, 3'600'000'000});
    setIdleLines(rig.s, *rig.io);
    rig.log();
    rig.keyAt(1000, kEsc);
    runAcquisition(rig.s, *rig.io, false);
    EXPECT_EQ(rig.time->ms, 1000) << "ESC ends the pause it comes in";
    const auto [log, reads] = withoutTheWait(rig.log());
    EXPECT_EQ(log, test::expectedLog("cycle  AF D1D7 AF  AF idle"));
    EXPECT_LT(reads, 200) << "the pauses grow to 10 ms as the wait goes on";
    EXPECT_TRUE(rig.video->notices.empty()) << "update mode shows its zeros on the screen";
  }
}

// The port log's growth in update mode, as fenk(1) gives it: on the simulated adapter
// at the start settings (an answer 32.768 ms after each cycle start) about 11 KB a
// second, some 380 bytes a pass, so that its 64 MiB bound is about 100 minutes away.
TEST(Acquisition, UpdateModeLogGrowsAsDocumented) {
  test::AdapterRig rig;
  rig.sim().setTiming({});
  rig.keyAt(10000, kEsc);
  runAcquisition(rig.s, *rig.io, false);
  const auto lines = rig.log();
  const auto passes = std::count(lines.begin(), lines.end(), "in 0x379 0x7F");
  const auto bytes = static_cast<double>(std::filesystem::file_size(rig.dir / "port.log"));
  EXPECT_NEAR(passes, 300, 10) << "an answer every 33 ms for 10 s";
  EXPECT_NEAR(bytes / 10 / 1000, 11, 1) << "KB a second";
  EXPECT_NEAR(bytes / static_cast<double>(passes), 380, 30) << "bytes a pass";
  EXPECT_NEAR(static_cast<double>(platform::kPortLogLimit_bytes) / (bytes / 10) / 60, 100, 15)
      << "minutes to the bound";
}

TEST(Acquisition, UpdateModeDrawsOnTheHiddenPageAndFlips) {
  test::AdapterRig rig;
  rig.s.activeChannel = 2;
  rig.s.ch2Samples[5] = 200;
  std::vector<std::pair<std::string, std::string>> marks;  // row 43 of pages 0 and 1
  // The colours of the mark's cell and of the message's first cell, on pages 0 and 1.
  std::vector<std::set<int>> markInk, messageInk;
  rig.video->onPresent = [&](const platform::ScreenModel&) {
    if (!marks.empty()) return;
    marks.emplace_back(rig.rowText(43, 0), rig.rowText(43, 1));
    for (int page = 0; page <= 1; ++page) {
      markInk.push_back(inkOfCell(rig, page, 43, 1));
      messageInk.push_back(inkOfCell(rig, page, 43, 26));
    }
  };
  rig.keys({"a", "b", "c", kEsc});
  runAcquisition(rig.s, *rig.io, false);
  // Seen at each key poll: pass 1 with page 0 shown, then the finished page shown
  // while the other is drawn, alternately.
  EXPECT_EQ(rig.video->pages, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(rig.s.ch2Samples[5], 0) << "channel 2 is the one cleared";
  ASSERT_EQ(marks.size(), 1u);
  // The mark in column 1, the message centred from column 26.
  const std::string gap(24, ' ');
  const std::string message = "Press ESC to finish updating.";
  EXPECT_EQ(marks[0].first, "\\" + gap + message);
  EXPECT_EQ(marks[0].second, "/" + gap + message);
  // The marks in normalColour beside the message in alertColour, on both pages.
  const std::set<int> normal{rig.s.colours.normalColour}, alert{rig.s.colours.alertColour};
  EXPECT_EQ(markInk, (std::vector<std::set<int>>{normal, normal}));
  EXPECT_EQ(messageInk, (std::vector<std::set<int>>{alert, alert}));
  // After the run page 0's message line is empty; page 1 keeps its copy.
  EXPECT_EQ(rig.rowText(43, 0), "");
  EXPECT_EQ(rig.rowText(43, 1), "/" + gap + message);
}

TEST(Acquisition, UpdateModeShowsThePlotOnEveryPagePresentedAndLeavesItOnBoth) {
  // Each page's plot is drawn only when the page is used, and only until both pages hold
  // it: once the first pass is shown, every page presented holds the plot that drawing
  // it at once gives, and so do both pages after the run.
  test::AdapterRig rig, reference;
  for (test::AdapterRig* r : {&rig, &reference}) {
    r->s.dualTrace = state::kTrue;
    r->s.activeChannel = 2;  // the channel the run clears; channel 1 keeps its trace
    for (std::size_t i = 0; i < r->s.ch1Samples.size(); ++i) {
      r->s.ch1Samples[i] = static_cast<std::int16_t>(i * 7 % 200);
      r->s.ch2Samples[i] = static_cast<std::int16_t>(i * 3 % 150);
    }
  }
  std::fill(reference.s.ch2Samples.begin(), reference.s.ch2Samples.end(), 0);
  display::redrawPlot(reference.s, *reference.io);
  const auto plotOf = [](test::AdapterRig& r, int page) {
    const std::uint8_t* px = std::as_const(r.io->screen).model().pageData(page);
    std::vector<std::uint8_t> plot;
    for (int y = display::kPlotTop; y <= display::kPlotBottom; ++y)
      plot.insert(plot.end(), px + y * 640 + display::kPlotLeft,
                  px + y * 640 + display::kPlotRight + 1);
    return plot;
  };
  const std::vector<std::uint8_t> want = plotOf(reference, 0);
  ASSERT_NE(want, std::vector<std::uint8_t>(want.size(), 0));

  // Page 0 as the command loop leaves it, still with the trace the run clears.
  display::redrawPlot(rig.s, *rig.io);
  ASSERT_NE(plotOf(rig, 0), want);
  std::vector<std::pair<int, bool>> presented;  // shown page, and whether it held the plot
  rig.video->onPresent = [&](const platform::ScreenModel& model) {
    presented.emplace_back(model.shownPage(), plotOf(rig, model.shownPage()) == want);
  };
  rig.keys({"a", "b", "c", "d", "e", kEsc});
  runAcquisition(rig.s, *rig.io, false);
  const auto firstPass =
      std::find_if(presented.begin(), presented.end(), [](auto p) { return p.first == 1; });
  ASSERT_NE(firstPass, presented.end()) << "page 1 was presented";
  EXPECT_EQ(std::count(firstPass, presented.end(), std::pair(0, true)), 2)
      << "page 0 was presented again, twice";
  EXPECT_EQ(std::count_if(firstPass, presented.end(), [](auto p) { return !p.second; }), 0);
  rig.video->onPresent = nullptr;
  EXPECT_EQ(plotOf(rig, 0), want);
  EXPECT_EQ(plotOf(rig, 1), want);
}

TEST(Acquisition, StopModeNeedsTheLargestBuffer) {
  test::AdapterRig rig;
  rig.s.current.stopMode = state::kTrue;
  rig.s.current.bufferLast = 16383;
  rig.s.windowStart = 77;
  fillActive(rig.s, 4);
  rig.log();
  std::string shown;
  rig.video->onPresent = [&](const platform::ScreenModel&) { shown = rig.rowText(43, 0); };
  rig.keys({"x", "y"});
  runAcquisition(rig.s, *rig.io, true);
  EXPECT_EQ(rig.sound->events, std::vector<std::string>{"beep"});
  EXPECT_EQ(shown, std::string(3, ' ') +
                       "Stop mode will only work with a 32KB buffer size. Select 'B' to change.");
  EXPECT_EQ(rig.rowText(43, 0), "");
  EXPECT_TRUE(rig.log().empty()) << "the port is not touched";
  EXPECT_EQ(rig.s.ch1Samples[100], 4);
  EXPECT_EQ(rig.s.windowStart, 77);
  EXPECT_EQ(rig.io->keys.readKey(), "y") << "one key ends the message";
  EXPECT_TRUE(rig.video->notices.empty()) << "no shot was taken";
}

TEST(Acquisition, RetrieveDataReArmsOnlyInStartMode) {
  test::AdapterRig rig;
  setIdleLines(rig.s, *rig.io);
  rig.log();
  retrieveData(rig.s, *rig.io);
  EXPECT_EQ(rig.log(), test::expectedLog("D1D7 AF"));
  rig.s.current.stopMode = state::kTrue;
  retrieveData(rig.s, *rig.io);
  EXPECT_EQ(rig.log().size(), 4u) << "no re-arm in STOP mode";
}

struct LoggingCase {
  const char* name;
  int clock_s;
  int bufferLast;
  bool stopMode;
  bool hostTrigger;
  std::vector<std::pair<std::int64_t, std::string>> keysAt;
  std::string ops;
  std::int64_t ends_ms;
  int logged;
};

TEST(DataLogging, LogsOneSamplePerClockPeriodUntilFullOrEsc) {
  const LoggingCase cases[] = {
      {"full after bufferLast samples", 2, 3, false, false, {}, "cycle D2 D2 D2  D1D7 AF", 6000, 3},
      {"ESC cuts the wait short and ends",
       2,
       10,
       false,
       false,
       {{3500, kEsc}},
       "cycle D2 D2  D1D7 AF",
       3500,
       2},
      {"another key cuts one wait short only",
       2,
       3,
       false,
       false,
       {{1000, "k"}},
       "cycle D2 D2 D2  D1D7 AF",
       5000,
       3},
      {"host trigger after the cycle start",
       1,
       2,
       false,
       true,
       {},
       "cycle D3D5 D2 D2  D1D7 AF",
       2000,
       2},
      {"STOP mode: any buffer, the trigger held a second, no re-arm",
       1,
       2,
       true,
       true,
       {},
       "cycle D3D5 D2 D2  D1D7",
       3000,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AdapterRig rig;
    rig.s.hostClockSeconds = static_cast<std::int16_t>(c.clock_s);
    rig.s.current.bufferLast = static_cast<std::int16_t>(c.bufferLast);
    rig.s.current.stopMode = c.stopMode ? state::kTrue : state::kFalse;
    rig.s.hostTrigger = c.hostTrigger ? state::kTrue : state::kFalse;
    fillActive(rig.s, 3);
    for (const auto& [ms, key] : c.keysAt) rig.keyAt(ms, key);
    setIdleLines(rig.s, *rig.io);
    rig.log();
    runDataLogging(rig.s, *rig.io);
    EXPECT_EQ(rig.log(), test::expectedLog(c.ops));
    EXPECT_EQ(rig.time->ms, c.ends_ms);
    EXPECT_EQ(rig.sim().clockPulses(), c.logged);
    EXPECT_TRUE(allZero(rig.s.ch1Samples));
    EXPECT_EQ(rig.s.current.timePerSample, state::Fixed4::fromInt(c.clock_s * 1000));
    EXPECT_EQ(rig.s.ch1Settings, rig.s.current);
    EXPECT_EQ(rig.io->keys.waitingCount(), 0u);
    // The last count stays on page 1; page 0's message line ends empty.
    const std::string count = "Number of samples logged : " + std::to_string(c.logged);
    EXPECT_EQ(rig.rowText(43, 1), std::string(25, ' ') + count);
    EXPECT_EQ(rig.rowText(43, 0), "");
  }
}

TEST(DataLogging, NeedsAClockRate) {
  test::AdapterRig rig;
  rig.s.current.timePerSample = state::Fixed4::fromRaw(50);
  fillActive(rig.s, 6);
  rig.log();
  std::string shown;
  rig.video->onPresent = [&](const platform::ScreenModel&) { shown = rig.rowText(43, 0); };
  rig.keys({"z"});
  runDataLogging(rig.s, *rig.io);
  EXPECT_EQ(shown, std::string(5, ' ') +
                       "Must select a clock rate first. Select option 'C'. Press any key...");
  EXPECT_EQ(rig.rowText(43, 0), "");
  EXPECT_TRUE(rig.log().empty());
  EXPECT_EQ(rig.s.ch1Samples[0], 6);
  EXPECT_EQ(rig.s.current.timePerSample, state::Fixed4::fromRaw(50));
  EXPECT_EQ(rig.io->keys.waitingCount(), 0u);
}

}  // namespace
}  // namespace fenk::adapter
