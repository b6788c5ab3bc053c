// SPDX-License-Identifier: GPL-3.0-or-later
// The status panel's values and the time labels, read back from both pages: the start
// values, the listed changes, overflowing fields, the unknown port, and the clearing
// of a longer time text by a shorter one.
#include "console/status_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_layout.h"
#include "support/test_platform.h"

namespace fenk::console {
namespace {

using state::Fixed4;
using test::TestRig;

// The unit as it stands on the screen: the single byte 0xE6, the micro sign in code page 437, and
// an "s". The escape ends before the "s" because that is not a hexadecimal digit.
const std::string kMicro = "\xE6s";

// Columns first … last of a row, blanks kept.
std::string columns(const TestRig& rig, int row, int first, int last, int page = 0) {
  // rowText drops trailing blanks, so the row is padded to 80 first. Without this, substr would
  // throw for a field that starts behind the last character, and blank fields would compare too
  // short.
  std::string text = rig.rowText(row, page);
  text.resize(80, ' ');
  return text.substr(static_cast<std::size_t>(first - 1),
                     static_cast<std::size_t>(last - first + 1));
}

// An expected piece of a row. Columns count from 1 and both ends are included, so text needs
// exactly last - first + 1 characters, blanks among them.
struct Field {
  int row, first, last;
  std::string text;
};

// Each field is checked on both pages, since a panel drawn on one page only would go unnoticed if
// just the shown page were read.
void expectFields(const TestRig& rig, const std::vector<Field>& fields) {
  for (int page = 0; page <= 1; ++page)
    for (const auto& f : fields)
      EXPECT_EQ(columns(rig, f.row, f.first, f.last, page), f.text)
          << "page " << page << " row " << f.row << " columns " << f.first << "-" << f.last;
}

TEST(StatusPanel, StartValuesOnBothPagesInKeyColour) {
  TestRig rig;
  // Starting on page 1 makes the later checks for page 0 meaningful.
  rig.screen().setScreenPages(1, 1);
  drawStatusPanel(rig.s, *rig.io);
  drawTimeLabels(rig.s, *rig.io);
  // The divisions follow from the other values: 1V full scale gives 0.1V, a tenth, and a window of
  // 500 samples at 1 microsecond gives 50 samples, or 50 microseconds. Numbers are right-aligned,
  // with blanks filling the rest of the field.
  expectFields(rig, {{7, 71, 76, "ACTIVE"},
                     {13, 71, 76, "      "},
                     {8, 77, 79, " 1V"},
                     {10, 75, 79, " 0.1V"},
                     {14, 77, 79, " 1V"},
                     {16, 75, 79, " 0.1V"},
                     {21, 74, 79, "Single"},
                     {25, 76, 79, "32KB"},
                     {27, 75, 79, "START"},
                     {29, 76, 79, "FENK"},
                     {31, 76, 79, "LPT1"},
                     {33, 75, 79, " 0sec"},
                     {9, 71, 79, "     " + std::string(" 1") + kMicro},
                     {11, 71, 79, "    " + std::string(" 50") + kMicro},
                     {15, 71, 79, "     " + std::string(" 1") + kMicro},
                     {17, 71, 79, "    " + std::string(" 50") + kMicro},
                     {19, 71, 79, "     " + std::string(" 0") + kMicro},
                     {23, 75, 79, "  500"},
                     {23, 80, 80, " "}});
  EXPECT_EQ(rig.screen().model().drawPage(), 0);
  EXPECT_EQ(rig.screen().model().shownPage(), 0);
  EXPECT_EQ(rig.screen().textColour(), rig.s.colours.keyColour);
  for (int page = 0; page <= 1; ++page) {
    int colour = 0;  // the first lit pixel of the "A" of ACTIVE
    // ACTIVE starts at row 7, column 71, which puts its "A" at y = 48 and x = 560.
    for (int y = 48; y < 56 && colour == 0; ++y)
      for (int x = 560; x < 568 && colour == 0; ++x) colour = rig.pixel(page, x, y);
    EXPECT_EQ(colour, rig.s.colours.keyColour);
  }
}

// bufferLast is the last index, not the size: 4095 shows as 4KB. A full scale of 100 does not fit
// its two digits, so the field shows "%100" and runs on into column 80, while the tenth, 10.0V,
// still fits. The 50V row also checks that channel 1 keeps its own value.
TEST(StatusPanel, ChangedSettingsShowTheirTexts) {
  struct Case {
    const char* name;
    std::function<void(state::ScopeState&)> set;
    std::vector<Field> fields;
  } cases[] = {
      {"Ten volts",
       [](auto& s) { s.ch1Settings.fullScaleVolts = 10; },
       {{8, 77, 79, "10V"}, {10, 75, 79, " 1.0V"}}},
      {"Fifty volts on channel 2",
       [](auto& s) { s.ch2Settings.fullScaleVolts = 50; },
       {{14, 77, 79, "50V"}, {16, 75, 79, " 5.0V"}, {8, 77, 79, " 1V"}}},
      {"Three volts from a file",
       [](auto& s) { s.ch1Settings.fullScaleVolts = 3; },
       {{8, 77, 79, " 3V"}, {10, 75, 79, " 0.3V"}}},
      {"Overflowing full scale",
       [](auto& s) { s.ch1Settings.fullScaleVolts = 100; },
       {{8, 77, 80, "%100"}, {10, 75, 79, "10.0V"}}},
      {"Negative full scale",
       [](auto& s) { s.ch1Settings.fullScaleVolts = -9; },
       {{8, 77, 79, "-9V"}, {10, 75, 79, "-0.9V"}}},
      {"4K", [](auto& s) { s.current.bufferLast = 4095; }, {{25, 76, 79, " 4KB"}}},
      {"8K", [](auto& s) { s.current.bufferLast = 8191; }, {{25, 76, 79, " 8KB"}}},
      {"16K", [](auto& s) { s.current.bufferLast = 16383; }, {{25, 76, 79, "16KB"}}},
      {"Channel 2 active",
       [](auto& s) { s.activeChannel = 2; },
       {{7, 71, 76, "      "}, {13, 71, 76, "ACTIVE"}}},
      {"Dual, STOP, HOST",
       [](auto& s) {
         s.dualTrace = state::kTrue;
         s.current.stopMode = 1;
         s.hostTrigger = 5;
       },
       {{21, 74, 79, "  Dual"}, {27, 75, 79, " STOP"}, {29, 76, 79, "HOST"}}},
      {"LPT2", [](auto& s) { s.portBase = 632; }, {{31, 76, 79, "LPT2"}}},
      {"MDPA", [](auto& s) { s.portBase = 956; }, {{31, 76, 79, "MDPA"}}},
      {"Host clock 99", [](auto& s) { s.hostClockSeconds = 99; }, {{33, 75, 79, "99sec"}}},
      {"Host clock -3", [](auto& s) { s.hostClockSeconds = -3; }, {{33, 75, 79, "-3sec"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps one case's settings and screen out of the next.
    TestRig rig;
    drawStatusPanel(rig.s, *rig.io);  // the start picture first: each change must replace it
    c.set(rig.s);
    drawStatusPanel(rig.s, *rig.io);
    expectFields(rig, c.fields);
    EXPECT_TRUE(rig.trapped.empty());
  }
}

// A port base without a text of its own writes nothing, so the field keeps what the draw before
// put there. The first draw with 632 is what tells this apart from a field that was blanked.
TEST(StatusPanel, UnknownPortLeavesThePreviousText) {
  TestRig rig;
  rig.s.portBase = 632;
  drawStatusPanel(rig.s, *rig.io);
  rig.s.portBase = 1234;
  drawStatusPanel(rig.s, *rig.io);
  expectFields(rig, {{31, 76, 79, "LPT2"}});
}

TEST(TimeLabels, ShorterTextClearsTheLongerOneAndKeepsTheLabel) {
  TestRig rig;
  // The menu panel draws the label "T/Smp:" that the time text must leave alone, so it comes
  // first.
  drawMenuPanel(rig.s, *rig.io);
  rig.s.ch1Settings.timePerSample = Fixed4::fromRaw(123450);  // 12.345 ms
  drawTimeLabels(rig.s, *rig.io);
  expectFields(rig, {{9, 65, 79, "T/Smp: 12.345ms"}});
  rig.s.ch1Settings.timePerSample = Fixed4::fromInt(1);
  drawTimeLabels(rig.s, *rig.io);
  // The shorter text again ends in column 79, and blanks replace the digits of 12.345ms that stood
  // to its left. Column 80 is read as well to show that nothing spills over.
  expectFields(rig, {{9, 65, 80, "T/Smp:      1ms "}});
}

// Time per division is a tenth of the window times the channel's time per sample: 3250 * 1 ms =
// 3.25s and 3250 * 0.002 ms = 6.5ms. The start is 1001 * 0.5 ms = 500.5ms. The unit changes with
// the size of the result.
TEST(TimeLabels, ProductsOfTheWindowAndTheTimePerSample) {
  TestRig rig;
  rig.s.ch1Settings.timePerSample = Fixed4::fromInt(1);
  rig.s.ch2Settings.timePerSample = Fixed4::fromRaw(20);  // 0.002 ms
  rig.s.current.timePerSample = Fixed4::fromRaw(5000);    // the start uses the working copy
  rig.s.windowStart = 1001;
  rig.s.windowSamples = 32500;
  drawTimeLabels(rig.s, *rig.io);
  expectFields(rig, {{9, 71, 79, "      1ms"},
                     {11, 71, 79, "    3.25s"},
                     {15, 71, 79, "      2" + kMicro},
                     {17, 71, 79, "    6.5ms"},
                     {19, 71, 79, "  500.5ms"},
                     {23, 75, 79, "32500"}});
  // 59 / 10 is cut to 5 before the multiplication, so the label reads 5ms and not 5.9ms, while the
  // sample count still shows 59.
  rig.s.windowSamples = 59;  // whole divisions only: 5 samples of 1 ms
  drawTimeLabels(rig.s, *rig.io);
  expectFields(rig, {{11, 71, 79, "      5ms"}, {23, 75, 79, "   59"}});
}

// Both texts are wider than their fields and grow to the left from column 79, across the label
// that starts at column 65. The largest raw value is 922337203685477.5807 ms, shown in seconds
// with three decimals.
TEST(TimeLabels, HugeTimesFromAFileRunLeftOverTheLabelWithoutFailing) {
  TestRig rig;
  rig.s.ch1Settings.timePerSample = Fixed4::fromRaw(INT64_MAX);
  // Times 32767 this is far outside 64 bits, yet the expected text is the lowest value Fixed4 can
  // hold, and no error may reach the trap.
  rig.s.current.timePerSample = Fixed4::fromRaw(INT64_MIN);
  rig.s.windowStart = 32767;
  drawTimeLabels(rig.s, *rig.io);
  expectFields(rig,
               {{9, 62, 79, " 922337203685.478s"}, {19, 57, 79, "-922337203685477.5808" + kMicro}});
  EXPECT_TRUE(rig.trapped.empty());
}

}  // namespace
}  // namespace fenk::console
