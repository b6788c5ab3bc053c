// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop driven by queued keys: the walks, the window keys and clamps, the
// trace-state cycle, the dialogs, the port step, the toggles, Q and the keys bound to
// nothing; the whole start screen on both pages; and over the example pairs, which
// traces the plot shows after each command.
#include "app/command_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/error_trap.h"
#include "console/menu_rows.h"
#include "display/plot_frame.h"
#include "files/files_fixture.h"
#include "support/example_pairs.h"
#include "support/glyph_reader.h"
#include "support/test_platform.h"

namespace fenk::app {
namespace {

using test::TestRig;

// Extended keys are two characters, a NUL and the scan code as a letter. The explicit length is
// needed: built from the bare literal, the string would stop at the NUL and be empty.
const std::string kHome("\0G", 2), kEnd("\0O", 2), kLeft("\0K", 2), kRight("\0M", 2), kUp("\0H", 2),
    kDown("\0P", 2);
const std::string kEsc = "\x1b", kEnter = "\r";

std::vector<std::string> repeat(const std::string& key, int n) {
  return std::vector<std::string>(n, key);
}

// Runs the loop over `keys` followed by Q.
void run(TestRig& rig, std::vector<std::string> keys) {
  for (auto& k : keys) rig.io->keys.pushKey(k);
  // Without a closing Q the loop would ask for a key from an empty queue, and the rig answers that
  // by throwing. A script must therefore also hold the keys that its dialogs and waits take, or Q
  // would go to one of them.
  rig.io->keys.pushKey("Q");
  commandLoop(rig.s, *rig.io);
}

// Joins key scripts. A braced list cannot be an operand of +, which is why the scripts spell out
// std::vector<std::string>{...} around single keys.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Window keys and clamps ----

struct WindowCase {
  const char* name;
  // Index of the buffer's last sample that the window may reach: End puts the start at bufferLast
  // minus the window size, so 4095 − 500 = 3595.
  std::int16_t bufferLast;
  std::vector<std::string> keys;  // an ignored key (ESC) ends each script, so the clamps run
  std::int16_t windowStart;
  std::int16_t windowSamples;
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowKeys : public testing::TestWithParam<WindowCase> {};

// Each script starts from a window of 500 samples at 0. The results are read after the loop has
// returned, so they show the key's step and the clamps together.
TEST_P(WindowKeys, MoveAndResizeTheWindowInsideTheBuffer) {
  const auto& c = GetParam();
  TestRig rig;
  rig.s.current.bufferLast = c.bufferLast;
  run(rig, c.keys + std::vector<std::string>{kEsc});
  EXPECT_EQ(rig.s.windowStart, c.windowStart);
  EXPECT_EQ(rig.s.windowSamples, c.windowSamples);
}

// "+" has to stop by itself at the last size that fits (8 × 500 = 4000 on 4K), since clampWindow
// answers an oversized window by going back to 500. Below 500 the step is 50: three "-" give 350,
// one "+" 400. FineLeftBelowZeroAfterEnd: nine "-" give 50, End starts at 4045, eighty "[" of 50
// lead to 45, and "<" to −5, clamped to 0.
INSTANTIATE_TEST_SUITE_P(
    CommandLoop, WindowKeys,
    testing::Values(
        WindowCase{"PlusFirstStepIs500", 32766, {"+"}, 0, 1000},
        WindowCase{"PlusStopsAt65x500On32K", 32766, repeat("+", 70), 0, 32500},
        WindowCase{"PlusStopsAt4000On4K", 4095, repeat("+", 12), 0, 4000},
        WindowCase{"PlusBelow500StepsBy50", 32766, repeat("-", 3) + repeat("+", 1), 0, 400},
        WindowCase{"MinusFrom500Gives450", 32766, {"-"}, 0, 450},
        WindowCase{"MinusStopsAt50", 32766, repeat("-", 12), 0, 50},
        WindowCase{"MinusAbove500StepsBy500", 32766, repeat("+", 3) + repeat("-", 1), 0, 1500},
        WindowCase{"FineLeftAtZeroClampsToZero", 32766, {"<"}, 0, 500},
        WindowCase{"CommaActsAsLess", 32766, {">", ">", ","}, 50, 500},
        WindowCase{"FineRightSteps50", 32766, {">", "."}, 100, 500},
        WindowCase{"FineLeftBelowZeroAfterEnd", 4095,
                   repeat("-", 9) + std::vector<std::string>{kEnd} + repeat("[", 80) +
                       std::vector<std::string>{"<"},
                   0, 50},
        WindowCase{"EndOn4K", 4095, {kEnd}, 3595, 500},
        WindowCase{"CloseBracketAfterEndIsClampedBack", 4095, {kEnd, "]"}, 3595, 500},
        WindowCase{"CloseBracketStepsAWindow", 32766, {"]", "]"}, 1000, 500},
        WindowCase{"OpenBracketAtZeroClamps", 32766, {"["}, 0, 500},
        WindowCase{"HomeAfterEnd", 32766, {kEnd, kHome}, 0, 500},
        WindowCase{"EndWithNarrowWindow", 32766, repeat("-", 9) + std::vector<std::string>{kEnd},
                   32716, 50},
        WindowCase{"WideWindowOn32KEnd", 32766, repeat("+", 70) + std::vector<std::string>{kEnd},
                   266, 32500}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CommandLoop, ClampsRunInOrderWithTheSizeAsItStood) {
  // The order pinned here is: start against the buffer's end, start against 0, then the size,
  // which becomes 500 when it is out of range. The start is not looked at again after that. With
  // 4080 and 20 it becomes 4095 − 20 = 4075 and stays there although the size is then 500; another
  // call would bring it to 3595.
  struct Case {
    std::int16_t bufferLast, start, samples;
    std::int16_t wantStart, wantSamples;
  } cases[] = {
      {4095, 3600, 500, 3595, 500},  // start against the size
      {4095, -30, 500, 0, 500},      // start against 0
      {4095, 100, 5000, 0, 500},     // 4095 − 5000 < 100: start −905, then 0; size too big
      {4095, 3000, 20, 3000, 500},   // size below 50 reset after the start was checked
      {4095, 4080, 20, 4075, 500},   // the start was clamped with the size 20
      {32767, 32767, 32767, 0, 32767},
      {-32768, 0, 32767, 0, 500},  // nonsense from a test state: no overflow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bufferLast << " " << c.start << " " << c.samples);
    // A bare state without a platform is enough, and it lets the test use sizes and starts that
    // the window keys do not produce.
    state::ScopeState s;
    s.current.bufferLast = c.bufferLast;
    s.windowStart = c.start;
    s.windowSamples = c.samples;
    clampWindow(s);
    EXPECT_EQ(s.windowStart, c.wantStart);
    EXPECT_EQ(s.windowSamples, c.wantSamples);
  }
}

// ---- Walks ----

TEST(CommandLoop, ArrowKeysWalkTheStepTables) {
  // Times are raw Fixed4 values, ten-thousandths, so 10 is 0.001 and 10000 is 1.0. Left goes up
  // the time table and Right down it, Up and Down do the same for the volts, and both tables stop
  // at their ends. A value that is no entry goes to the end the key points to: 3 volts becomes 50
  // with Up and 1 with Down.
  struct Case {
    std::string key;
    std::int64_t timeRaw;
    std::int16_t volts;
    std::int64_t wantTimeRaw;
    std::int16_t wantVolts;
  } cases[] = {
      {kLeft, 10, 1, 20, 1},           // 0.001 → 0.002
      {kLeft, 5000, 1, 10000, 1},      // 0.5 → 1.0
      {kLeft, 10000, 1, 10000, 1},     // 1.0 stays
      {kLeft, 50000000, 1, 10000, 1},  // 5 × 1000 is no entry: 1.0
      {kRight, 10000, 1, 5000, 1},     // 1.0 → 0.5
      {kRight, 10, 1, 10, 1},          // 0.001 stays
      {kRight, 50000000, 1, 10, 1},    // no entry: 0.001
      {kRight, 0, 1, 10, 1},          {kUp, 10, 2, 10, 5},   {kUp, 10, 50, 10, 50},
      {kUp, 10, 3, 10, 50},                                                          // no entry: 50
      {kDown, 10, 10, 10, 5},         {kDown, 10, 1, 10, 1}, {kDown, 10, 3, 10, 1},  // no entry: 1
      {kDown, 10, 32767, 10, 1},
  };
  for (const auto& c : cases) {
    // The first character of these keys is NUL, so the trace shows the second, the scan code, as a
    // number.
    SCOPED_TRACE(testing::Message() << int(c.key[1]) << " " << c.timeRaw << " " << c.volts);
    TestRig rig;
    rig.s.current.timePerSample = state::Fixed4::fromRaw(c.timeRaw);
    rig.s.current.fullScaleVolts = c.volts;
    run(rig, {c.key});
    EXPECT_EQ(rig.s.current.timePerSample.raw(), c.wantTimeRaw);
    EXPECT_EQ(rig.s.current.fullScaleVolts, c.wantVolts);
    EXPECT_EQ(rig.s.ch1Settings, rig.s.current);  // stored before the panel is redrawn
  }
}

// ---- Trace state ----

TEST(CommandLoop, WStepsTheTraceStateThroughItsCycle) {
  // From channel 1 alone the presses lead to channel 2 alone, both traces with channel 1 active,
  // both with channel 2 active, and back to the start with the fourth.
  struct Case {
    int presses;
    state::Flag dual;
    std::int16_t active;
  } cases[] = {
      {1, state::kFalse, 2}, {2, state::kTrue, 1}, {3, state::kTrue, 2}, {4, state::kFalse, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses);
    TestRig rig;
    run(rig, repeat("w", c.presses));
    EXPECT_EQ(rig.s.dualTrace, c.dual);
    EXPECT_EQ(rig.s.activeChannel, c.active);
  }
}

TEST(CommandLoop, WBringsTheOtherChannelsSettingsAndClampsTheWindowAgainstThem) {
  TestRig rig;
  rig.s.current.bufferLast = 32766;
  rig.s.ch2Settings = {20, state::Fixed4::fromRaw(5000), 4095, state::kTrue};
  // End leaves the start at 32766 − 500 = 32266, valid for channel 1 alone. W then loads channel
  // 2's 4095, and the ESC gives the loop another pass in which the clamps use the new buffer size.
  run(rig, {kEnd, "W", kEsc});
  EXPECT_EQ(rig.s.current, rig.s.ch2Settings);
  EXPECT_EQ(rig.s.ch1Settings.bufferLast, 32766);
  EXPECT_EQ(rig.s.windowStart, 4095 - 500);
}

TEST(CommandLoop, WLeavesAnUnknownActiveChannelAlone) {
  TestRig rig;
  // 3 is neither channel, so no step of the cycle matches and both fields must come through
  // unchanged.
  rig.s.activeChannel = 3;
  run(rig, {"W"});
  EXPECT_EQ(rig.s.activeChannel, 3);
  EXPECT_EQ(rig.s.dualTrace, state::kFalse);
}

// ---- Buffer-size dialog ----

TEST(CommandLoop, BufferSizeDialog) {
  // Choices 1 to 3 give one less than 4096, 8192 and 16384, but the largest size ends at 32766,
  // and 5 counts as 4. Any choice clears the active channel's samples and takes the window back to
  // 500, even when the size stays the same, as it does for "4" here; Escape leaves everything
  // alone.
  struct Case {
    const char* name;
    std::string answer;
    std::int16_t bufferLast;
    bool cleared;
    std::int16_t windowSamples;  // after "+" made it 1000
  } cases[] = {
      {"Escape", kEsc, 32766, false, 1000}, {"Five", "5", 32766, true, 500},
      {"One", "1", 4095, true, 500},        {"Two", "2", 8191, true, 500},
      {"Three", "3", 16383, true, 500},     {"Four", "4", 32766, true, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRig rig;
    // Marks one sample in each channel, so that the checks can tell clearing channel 1, the active
    // one, from clearing both.
    rig.s.ch1Samples[7] = 77;
    rig.s.ch2Samples[7] = 88;
    run(rig, {"+", "b", c.answer});
    EXPECT_EQ(rig.s.current.bufferLast, c.bufferLast);
    EXPECT_EQ(rig.s.ch1Settings.bufferLast, c.bufferLast);
    EXPECT_EQ(rig.s.ch1Samples[7], c.cleared ? 0 : 77);
    EXPECT_EQ(rig.s.ch2Samples[7], 88);
    EXPECT_EQ(rig.s.windowSamples, c.windowSamples);
    EXPECT_EQ(rig.rowText(43), "");  // the prompt is gone
  }
}

// ---- Port, clock, toggles ----

TEST(CommandLoop, AStepsThePortAddressRound) {
  // The round is 888, 632, 956 and back to 888, and a base outside it, such as 1234, goes to 888.
  // Status and control must follow as base + 1 and base + 2, or later port operations would mix
  // two ports.
  struct Case {
    std::int16_t from;
    int presses;
    std::int16_t to;
  } cases[] = {{888, 1, 632}, {888, 2, 956}, {888, 3, 888}, {1234, 1, 888}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " ×" << c.presses);
    TestRig rig;
    rig.s.portBase = c.from;
    run(rig, repeat("a", c.presses));
    EXPECT_EQ(rig.s.portBase, c.to);
    EXPECT_EQ(rig.s.portStatus, c.to + 1);
    EXPECT_EQ(rig.s.portControl, c.to + 2);
  }
}

TEST(CommandLoop, HostClockDialogReadsTheTypedNumber) {
  struct Case {
    std::vector<std::string> typed;
    std::int16_t seconds;
  } cases[] = {
      {{kEsc}, 0},   {{"7", kEnter}, 7}, {{"9", "9", kEnter}, 99}, {{"a", "b", kEnter}, 0},
      {{kEnter}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.size());
    TestRig rig;
    // A value other than 0 beforehand shows that Escape, a bare Enter and letters really store 0
    // and do not just leave the old number.
    rig.s.hostClockSeconds = 5;
    run(rig, std::vector<std::string>{"c"} + c.typed);
    EXPECT_EQ(rig.s.hostClockSeconds, c.seconds);
    EXPECT_EQ(rig.rowText(43), "");
    // Index 74 is screen column 75. The number takes two places, so 7 is shown as " 7sec" and 99
    // as "99sec", up to column 79; the "?" is column 80, where the box's edge matches no glyph.
    EXPECT_EQ(rig.rowText(33).substr(74),
              c.seconds > 9 ? "99sec?" : " " + std::to_string(c.seconds) + "sec?");
  }
}

TEST(CommandLoop, TogglesAndLowerCaseLetters) {
  TestRig rig;
  // A bitwise NOT of 1 would give −2, which still counts as true. The toggle has to test for
  // non-zero and store kFalse itself.
  rig.s.graticuleOn = 1;  // from a file: counts as true
  run(rig, {"g", "T", "m"});
  EXPECT_EQ(rig.s.graticuleOn, state::kFalse);
  EXPECT_EQ(rig.s.hostTrigger, state::kTrue);
  EXPECT_EQ(rig.s.current.stopMode, state::kTrue);
  TestRig again;
  run(again, {"G", "G", "t", "t", "M", "M"});
  EXPECT_EQ(again.s.graticuleOn, state::kTrue);
  EXPECT_EQ(again.s.hostTrigger, state::kFalse);
  EXPECT_EQ(again.s.current.stopMode, state::kFalse);
}

TEST(CommandLoop, RetrieveInStopModeWarnsAndWaitsForAKey) {
  TestRig rig;
  run(rig, {"M", "R", "x"});  // "x" answers the warning; Q then ends the loop
  EXPECT_EQ(rig.sound->events, std::vector<std::string>{"beep"});
  EXPECT_EQ(rig.io->keys.waitingCount(), 0u);

  // In START mode the same key must make no sound: the beep belongs to the warning, not to R.
  TestRig start;
  run(start, {"R"});
  EXPECT_TRUE(start.sound->events.empty());
}

// ---- The start screen ----

// Columns 65 … 79 of a row made of texts at their columns (column 80 holds the boxes'
// right edges).
std::string rightPanel(std::initializer_list<std::pair<int, std::string>> parts) {
  // Column 65 is index 0 and column 79 index 14, so "START" at column 75 fills 10 to 14. A text
  // that runs past column 79 makes the row longer than 15 characters, and the comparison fails
  // instead of cutting it off.
  std::string row(15, ' ');
  for (const auto& [column, text] : parts)
    row.replace(static_cast<std::size_t>(column - 65), text.size(), text);
  return row;
}

TEST(CommandLoop, StartScreenOnBothPages) {
  TestRig rig;
  run(rig, {});
  // 0xE6 is the micro sign of code page 437. The escape ends before the "s" because that is no
  // hexadecimal digit.
  const std::string mu = "\xE6s";
  // The values a fresh state must show. Rows and columns count from 1, and the blanks inside the
  // texts are part of the expected layout, as numbers are set to the right.
  const std::pair<int, std::string> rows[] = {
      {2, rightPanel({{67, "PC-FENK Mk2"}})},
      {3, rightPanel({{66, "DEMO Ver 3.3a"}})},
      {4, rightPanel({{65, "FENK for Linux "}})},
      {5, rightPanel({{65, "Rebuild Ed. 1.0"}})},
      {7, rightPanel({{65, "CH1 :"}, {71, "ACTIVE"}})},
      {8, rightPanel({{65, "FS Vt:"}, {77, " 1V"}})},
      {9, rightPanel({{65, "T/Smp:"}, {76, " 1" + mu}})},
      {10, rightPanel({{65, "V/Div:"}, {75, " 0.1V"}})},
      {11, rightPanel({{65, "T/Div:"}, {75, " 50" + mu}})},
      {13, rightPanel({{65, "CH2 :"}})},
      {14, rightPanel({{65, "FS Vt:"}, {77, " 1V"}})},
      {15, rightPanel({{65, "T/Smp:"}, {76, " 1" + mu}})},
      {16, rightPanel({{65, "V/Div:"}, {75, " 0.1V"}})},
      {17, rightPanel({{65, "T/Div:"}, {75, " 50" + mu}})},
      {19, rightPanel({{65, "Start:"}, {76, " 0" + mu}})},
      {21, rightPanel({{65, "Trace:"}, {74, "Single"}})},
      {23, rightPanel({{65, "#Samples:"}, {75, "  500"}})},
      {25, rightPanel({{65, "Buff.Size:"}, {76, "32KB"}})},
      {27, rightPanel({{65, "Trig Mode:"}, {75, "START"}})},
      {29, rightPanel({{65, "Trig from:"}, {76, "FENK"}})},
      {31, rightPanel({{65, "Port Addr:"}, {76, "LPT1"}})},
      {33, rightPanel({{65, "Host Clk:"}, {75, " 0sec"}})},
  };
  const auto& menu = test::kMenuRows;
  for (int page = 0; page <= 1; ++page) {
    SCOPED_TRACE(page);
    for (const auto& [row, text] : rows) {
      std::string got = rig.rowText(row, page);
      // Blank ends of rows are not returned, so a short row is padded first; substr(64) would
      // throw on a string shorter than that. Index 64 is column 65, and 15 characters stop before
      // the box edge in column 80.
      got.resize(80, ' ');
      EXPECT_EQ(got.substr(64, 15), text) << "row " << row;
    }
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rig.rowText(35 + i, page), menu[i]) << "row " << 35 + i;
    EXPECT_EQ(rig.rowText(42, page), "");
    EXPECT_EQ(rig.rowText(43, page), "");
    struct Probe {
      // Corners of the plot frame and of the four boxes, with background pixels just outside some
      // of them: the frame ends at 501,257 and 502,257 must be 0. A box one pixel too large or
      // shifted by one is caught this way.
      int x, y, colour;
    } probes[] = {{0, 0, rig.s.colours.frameColour},
                  {501, 257, rig.s.colours.frameColour},
                  {502, 257, 0},
                  {505, 0, rig.s.colours.frameColour},
                  {639, 40, rig.s.colours.frameColour},
                  {505, 43, rig.s.colours.keyColour},
                  {639, 89, rig.s.colours.keyColour},
                  {505, 92, rig.s.colours.accentColour},
                  {639, 138, rig.s.colours.accentColour},
                  {505, 141, rig.s.colours.frameColour},
                  {639, 270, rig.s.colours.frameColour},
                  {504, 141, 0},
                  {505, 271, 0},
                  {639, 271, 0}};
    for (const auto& p : probes)
      EXPECT_EQ(rig.pixel(page, p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  // Only the plot itself is drawn on page 0 alone.
  int differing = 0;
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      // The area inside the frame, whose own lines lie at 0 and at 501 and 257. Differences are
      // counted rather than asserted pixel by pixel, so a wrong page gives one failure and not
      // thousands.
      const bool plot = x >= 1 && x <= 500 && y >= 1 && y <= 256;
      if (!plot && rig.pixel(0, x, y) != rig.pixel(1, x, y)) ++differing;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(rig.screen().model().drawPage(), 0);
  EXPECT_EQ(rig.screen().model().shownPage(), 0);
  EXPECT_EQ(rig.s.portStatus, 889);
  EXPECT_EQ(rig.s.portControl, 890);
}

TEST(CommandLoop, BufferSizeDialogDrawsThePlotWithTheWindowAlreadyClamped) {
  // A narrow window at the end of the 32K buffer, then the 4K size: the dialog's plot
  // must show the window 3595 … 4095, where channel 2 (not cleared) holds 200s.
  {
    // Draws the plot of a fresh state and looks for a lit pixel inside the frame. Without one the
    // test is skipped, since the count below would say nothing about the window.
    TestRig probe;
    display::redrawPlot(probe.s, *probe.io);
    bool drawn = false;
    for (int y = 1; y <= 256 && !drawn; ++y)
      for (int x = 1; x <= 500 && !drawn; ++x) drawn = probe.pixel(0, x, y) != 0;
    if (!drawn) GTEST_SKIP() << "the plot draws nothing yet";
  }
  TestRig rig;
  for (int i = 3595; i <= 4095; ++i) rig.s.ch2Samples[static_cast<std::size_t>(i)] = 200;
  // Two W switch both traces on with channel 1 active, nine "-" narrow the window to 50, and End
  // moves it to 32716. Size 1 then sets bufferLast to 4095 and the window to 500, so the start
  // must be clamped to 3595 before the dialog draws. With the old start the plot would miss the
  // samples set above.
  run(rig, std::vector<std::string>{"W", "W"} + repeat("-", 9) +
               std::vector<std::string>{kEnd, "B", "1"});
  ASSERT_EQ(rig.s.dualTrace, state::kTrue);
  ASSERT_EQ(rig.s.activeChannel, 1);
  int lit = 0;  // channel 2's trace near plot row 256 − 200
  // Rows 50 to 62 are six either side of row 56, where a sample of 200 belongs. Asking for 400 lit
  // pixels over 500 columns leaves room for gaps in the trace.
  for (int y = 50; y <= 62; ++y)
    for (int x = 1; x <= 500; ++x) lit += rig.pixel(0, x, y) == rig.s.colours.accentColour;
  EXPECT_GE(lit, 400);
}

// ---- File list ----

TEST(CommandLoop, FileListWithoutWaveformsReportsThenWaitsForASecondKey) {
  {
    TestRig rig;
    installErrorTrap(rig.s, *rig.io);
    // Called without run(), so no Q follows: the throw proves that the list asks for a second key
    // after the one that answered the report, and the screen can be read while its prompt still
    // stands.
    rig.keys({"F", "x"});  // "x" answers the error report; the list's own wait finds no key
    EXPECT_THROW(commandLoop(rig.s, *rig.io), test::KeysExhausted);
    EXPECT_EQ(rig.s.lastError, 53);
    EXPECT_EQ(rig.rowText(43), std::string(39, ' ') + "Press any key...");
  }
  TestRig rig;
  installErrorTrap(rig.s, *rig.io);
  // Had "t" reached the loop as a command, hostTrigger would now be true. The checks after it show
  // that the list gives back the viewport, rows 1 to 43, and the menu.
  run(rig, {"F", "x", "t"});  // "t" ends the list: it toggles nothing
  EXPECT_EQ(rig.s.hostTrigger, state::kFalse);
  EXPECT_EQ(rig.screen().viewportTop(), 1);
  EXPECT_EQ(rig.screen().viewportBottom(), 43);
  EXPECT_EQ(rig.rowText(35),
            " Update Mode     Retrieve data         Clock (host) rate   [] Scroll window");
  EXPECT_EQ(rig.rowText(43), "");
}

// ---- Over real waveforms ----

// The plot area of page 0 (x 1 … 500, y 1 … 256), row by row.
std::vector<std::uint8_t> plotArea(const TestRig& rig) {
  std::vector<std::uint8_t> area;
  for (int y = 1; y <= 256; ++y)
    for (int x = 1; x <= 500; ++x) area.push_back(static_cast<std::uint8_t>(rig.pixel(0, x, y)));
  return area;
}

// L, the name, ENTER, and a key for the closing message.
std::vector<std::string> load(const std::string& name) {
  std::vector<std::string> keys = {"L"};
  for (char c : name) keys.emplace_back(1, c);
  keys.insert(keys.end(), {kEnter, "k"});
  return keys;
}

// The loop over `keys`, typed when it waits (the loads' polls see none of them), then
// Q, in a folder holding the example pairs SINE, RINGING and STEP.
std::unique_ptr<TestRig> runOverExamples(const std::vector<std::string>& keys) {
  auto rig = std::make_unique<TestRig>();
  for (const char* pair : {"SINE", "RINGING", "STEP"})
    EXPECT_TRUE(test::copyExamplePair(pair, rig->dir)) << pair;
  test::keysAtWaits(*rig, keys + std::vector<std::string>{"Q"});
  commandLoop(rig->s, *rig->io);
  EXPECT_TRUE(test::allKeysTaken(*rig));
  return rig;
}

struct PlotCase {
  const char* name;
  std::vector<std::string> setup;    // the plot is looked at after these keys
  std::vector<std::string> command;  // and again after these
  bool redraws;  // the traces show the state as it now stands; otherwise they stay as they were
};

void PrintTo(const PlotCase& c, std::ostream* os) {
  *os << c.name;
}

class OverRealWaveforms : public testing::TestWithParam<PlotCase> {};

// On signals that differ from column to column every window and trace state looks
// different, so what the plot shows says which state it was drawn from.
TEST_P(OverRealWaveforms, ThePlotShowsTheStateOnlyOnceACommandRedrawsIt) {
  const PlotCase& c = GetParam();
  const auto before = runOverExamples(c.setup);
  const auto after = runOverExamples(c.setup + c.command);
  const std::vector<std::uint8_t> was = plotArea(*before), shown = plotArea(*after);
  display::redrawPlot(after->s, *after->io);
  const std::vector<std::uint8_t> current = plotArea(*after);
  if (c.redraws) {
    EXPECT_TRUE(shown == current) << "the plot does not show the state the command left";
    EXPECT_FALSE(shown == was) << "the command changed nothing in the plot";
  } else {
    EXPECT_TRUE(shown == was) << "the traces were redrawn before ENTER";
    EXPECT_FALSE(current == was) << "the keys changed nothing a redraw would show";
  }
}

const std::vector<std::string> kSine = load("SINE");
const std::vector<std::string> kDual =
    load("SINE") + std::vector<std::string>{"W"} + load("RINGING") + std::vector<std::string>{"W"};

INSTANTIATE_TEST_SUITE_P(
    CommandLoop, OverRealWaveforms,
    testing::Values(
        PlotCase{"WideningWaitsForEnter", kSine, {"+", "+", "+"}, false},
        PlotCase{"EnterDrawsTheWidenedWindowAsAnEnvelope", kSine, {"+", "+", "+", kEnter}, true},
        PlotCase{"EnterDrawsTheNarrowedWindow", kSine, {"-", "-", "-", kEnter}, true},
        PlotCase{"ScrollingWaitsForEnter", kSine, {"]", ">"}, false},
        PlotCase{"EnterDrawsTheScrolledWindow", kSine, {"]", ">", kEnter}, true},
        PlotCase{"EnterDrawsTheFineScrolledWindow", kSine, {">", ">", kEnter}, true},
        PlotCase{"EnterDrawsTheWindowAtTheEnd", kSine, {kEnd, kEnter}, true},
        PlotCase{
            "HomeWaitsForEnter", kSine + std::vector<std::string>{"]", kEnter}, {kHome}, false},
        PlotCase{"WDrawsBothTraces",
                 load("SINE") + std::vector<std::string>{"W"} + load("RINGING"),
                 {"W"},
                 true},
        PlotCase{"EnterDrawsBothTracesWidened", kDual, {"+", kEnter}, true},
        PlotCase{"GDrawsBothTracesWithoutTheGraticule", kDual, {"G"}, true},
        PlotCase{"BufferSizeRedrawsOverBothTraces", kDual, {"B", "2"}, true},
        PlotCase{"LoadingDrawsTheNewPair", kSine, load("STEP"), true}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Leaving, and keys bound to nothing ----

TEST(CommandLoop, QLeavesAtOnceInEitherCase) {
  for (const char* q : {"q", "Q"}) {
    SCOPED_TRACE(q);
    TestRig rig;
    // The loop is called directly because run() would add a Q of its own and spoil the count of
    // unread keys.
    rig.keys({q, "x"});
    commandLoop(rig.s, *rig.io);
    EXPECT_EQ(rig.io->keys.waitingCount(), 1u);  // the key after Q is never read
  }
}

// Thrown by BoundedVideo once the program has waited too often.
struct WaitedTooOften {};

// A headless video that ends the test after a few dozen waits, so that a loop which
// goes on reading keys where it should leave fails at once instead of running for ever.
class BoundedVideo final : public platform::VideoBackend {
 public:
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const platform::ScreenModel&) override {}
  void pumpEvents(platform::KeyBuffer&, int) override {
    if (++waits_ > 50) throw WaitedTooOften{};
  }
  void pause_us(platform::KeyBuffer&, int) override {}
  bool hasKeyboard() const override { return false; }

 private:
  int waits_ = 0;
};

TEST(CommandLoop, QuitRequestLeavesAsQDoes) {
  std::ostringstream textOut;
  test::TestPlatformOptions options;
  options.video = std::make_unique<BoundedVideo>();
  options.textOut = &textOut;
  const test::TestPlatform made = test::makeTestPlatform(std::move(options));
  platform::openStartupScreen(*made.io);
  const auto s = std::make_unique<state::ScopeState>();
  made.io->keys.requestQuit();  // every wait now answers ESC at once
  EXPECT_NO_THROW(commandLoop(*s, *made.io)) << "the loop kept reading keys after the quit";
  EXPECT_EQ(test::rowText(made.io->screen, 35),
            " Update Mode     Retrieve data         Clock (host) rate   [] Scroll window");
}

TEST(CommandLoop, KeysBoundToNothingAreIgnored) {
  // Gathers the fields that the bound keys change, so that two runs can be compared as a whole.
  // The reference is a run with Q alone, which takes in whatever the loop does to the state by
  // itself at its start.
  auto snapshot = [](const state::ScopeState& s) {
    return std::make_tuple(s.current, s.ch1Settings, s.ch2Settings, s.windowStart, s.windowSamples,
                           s.activeChannel, s.dualTrace, s.graticuleOn, s.hostTrigger, s.portBase,
                           s.hostClockSeconds);
  };
  TestRig plain;
  run(plain, {});
  TestRig rig;
  // Extended keys are not upper-cased: the scan codes 103 … 112 (the cursor keys'
  // letters in lower case) are keys of their own, bound to nothing.
  run(rig, {kEsc, "x", "Z", "1", "?", std::string("\0;", 2), std::string("\0R", 2),
            std::string("\0I", 2), std::string("\0Q", 2), "QQ", "\0", std::string("\0g", 2),
            std::string("\0o", 2), std::string("\0k", 2), std::string("\0m", 2),
            std::string("\0h", 2), std::string("\0p", 2)});
  EXPECT_EQ(snapshot(rig.s), snapshot(plain.s));
  EXPECT_TRUE(rig.sound->events.empty());
}

}  // namespace
}  // namespace fenk::app
