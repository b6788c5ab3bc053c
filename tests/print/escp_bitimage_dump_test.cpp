// SPDX-License-Identifier: GPL-3.0-or-later
// The IBM/Epson dump's byte stream: its frame, where single pixels land, which colours
// print which of a pixel's two columns, keys during the dump, and failing printers.
#include "print/escp_bitimage_dump.h"

#include <gtest/gtest.h>

#include "support/memory_printer.h"
#include "support/test_platform.h"

namespace fenk::print {
namespace {

// Each test plots into a simulated screen, runs the dump into a memory output and compares the
// captured bytes with offsets built from these constants. A complete job is 609 header bytes, 80
// lines of 585 and 608 trailer bytes, 48017 in all. The picture is turned on its side: eight
// screen columns make one printed line, and the 280 printed rows run along it from the bottom up,
// two bytes each. Failures reach the rig's trap list, so tests check error numbers as well as
// bytes.
const std::string kEsc(1, '\x1b');
// The two length bytes are low byte first: 0x40 + 2 × 256 = 576 columns, which must match the 576
// data bytes that follow.
const std::string kGraphics = kEsc + "L" + std::string("\x40\x02", 2);
const std::string kBlankLine = kGraphics + std::string(576, '\0') + "\r\n";
const std::string kHeader = kEsc + "A\x08" + std::string(24, ' ') + kBlankLine;
const std::string kTrailer = std::string(24, ' ') + kBlankLine + kEsc + "@";
// 3 bytes of line spacing, 4 of graphics command, 576 columns and CR LF.
constexpr std::size_t kLineBytes = 585;

// The output is built from the rig's trap, so `rig` has to be declared before `out`.
struct EpsonDump : ::testing::Test {
  test::TestRig rig;
  test::MemoryOutput out{rig.io->trap};

  void lit(int x, int y, int colour) { rig.screen().model().plot(x, y, colour); }
  void dump() { printEpson(rig.s, *rig.io, out, "LPT3"); }
  // The 560 picture bytes of printed line i.
  std::string picture(int i) const {
    // The 15 skipped bytes are the spacing command (3), the graphics command (4) and 8 blank
    // columns; 8 more blanks follow the picture, as 8 + 560 + 8 = 576.
    return out.bytes.substr(kHeader.size() + i * kLineBytes + 15, 560);
  }
};

TEST_F(EpsonDump, BlankScreenGivesEightyBlankPictureLinesBetweenTheBlankLines) {
  dump();
  ASSERT_EQ(out.bytes.size(), 48017u);
  EXPECT_EQ(out.bytes.substr(0, kHeader.size()), kHeader);
  for (int i = 0; i < 80; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.bytes.substr(kHeader.size() + i * kLineBytes, kLineBytes),
              kEsc + "3\x18" + kGraphics + std::string(576, '\0') + "\r\n");
  }
  EXPECT_EQ(out.bytes.substr(out.bytes.size() - kTrailer.size()), kTrailer);
  EXPECT_EQ(out.portName, "LPT3");
  EXPECT_FALSE(out.isOpen);
  EXPECT_TRUE(rig.trapped.empty());
}

TEST_F(EpsonDump, SinglePixelsLandInTheirLineAndColumn) {
  const struct {
    int x, y, colour;
    int line;
    std::size_t byte;  // 0-based among the 560 picture bytes
    unsigned value;
    std::size_t alsoAt;  // a second lit byte, or npos
  } cases[] = {
      {0, 279, 15, 0, 0, 0x80, 1},                      // both columns, top pin
      {7, 0, 2, 0, 559, 0x01, std::string::npos},       // second column only, bottom pin
      {639, 100, 1, 79, 358, 0x01, std::string::npos},  // first column only
      {12, 279, 4, 1, 0, 0x08, std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ") colour " << c.colour);
    // A new rig for each case, since an earlier case's pixel would still be on the screen.
    test::TestRig fresh;
    test::MemoryOutput sink(fresh.io->trap);
    fresh.screen().model().plot(c.x, c.y, c.colour);
    printEpson(fresh.s, *fresh.io, sink, "LPT1");
    ASSERT_EQ(sink.bytes.size(), 48017u);
    for (int i = 0; i < 80; ++i) {
      const std::string row = sink.bytes.substr(kHeader.size() + i * kLineBytes + 15, 560);
      for (std::size_t b = 0; b < 560; ++b) {
        const bool on = i == c.line && (b == c.byte || b == c.alsoAt);
        ASSERT_EQ(static_cast<unsigned char>(row[b]), on ? c.value : 0u)
            << "line " << i << " byte " << b;
      }
    }
  }
}

// Colour bits 1 and 4 print in the first column, bits 2 and 8 in the second. So 5 (4 + 1) fills
// only the first, 10 (8 + 2) only the second, and 12 (8 + 4) both.
TEST_F(EpsonDump, ColourDecidesWhichOfThePixelsTwoColumnsPrint) {
  const struct {
    int colour;
    bool first, second;
  } cases[] = {{15, true, true}, {14, true, true},  {12, true, true}, {7, true, true},
               {3, true, true},  {10, false, true}, {2, false, true}, {1, true, false},
               {4, true, false}, {8, false, true},  {5, true, false}, {0, false, false}};
  // One pixel per colour down the first byte column, x = 0 … 7 two rows apart.
  for (std::size_t k = 0; k < std::size(cases); ++k)
    lit(static_cast<int>(k % 8), 279 - 2 * static_cast<int>(k / 8), cases[k].colour);
  dump();
  const std::string line = picture(0);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].colour);
    const std::size_t y = 279 - 2 * (k / 8);
    const unsigned pin = 0x80u >> (k % 8);
    EXPECT_EQ((static_cast<unsigned char>(line[2 * (279 - y)]) & pin) != 0, cases[k].first);
    EXPECT_EQ((static_cast<unsigned char>(line[2 * (279 - y) + 1]) & pin) != 0, cases[k].second);
  }
}

TEST_F(EpsonDump, PlanesAreSelectedThroughTheGraphicsController) {
  dump();
  EXPECT_EQ(rig.screen().model().readMapSelect(), 3);  // the last plane read
}

TEST_F(EpsonDump, OtherKeysAreLostAndEscapeEndsAfterTheCurrentLine) {
  lit(300, 200, 15);
  dump();
  const std::string undisturbed = out.bytes;

  out.bytes.clear();
  rig.type("abc");
  dump();
  EXPECT_EQ(out.bytes, undisturbed);

  out.bytes.clear();
  // One key is taken per printed line: "x" goes with the first and Escape with the second, so two
  // lines and the full trailer come out.
  rig.keys({"x", "\x1b"});
  dump();
  EXPECT_EQ(out.bytes, undisturbed.substr(0, kHeader.size() + 2 * kLineBytes) + kTrailer);
  EXPECT_FALSE(out.isOpen);
  EXPECT_TRUE(rig.trapped.empty());
}

TEST_F(EpsonDump, FailedOpenIsReportedOnceAndSendsNothing) {
  out.failOpen(platform::err::kDeviceFault);
  dump();
  EXPECT_EQ(rig.trapped, std::vector<int>{25});
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ(out.closes, 1);
}

// The memory printer keeps the bytes before `failAt`, even from a write that fails halfway, so the
// job's size shows that nothing followed. The error flag is still set when the dump returns.
TEST_F(EpsonDump, FailureStopsAtTheNextTestWithNothingMoreSent) {
  const struct {
    const char* where;
    std::size_t failAt;
    std::vector<int> reports;
  } cases[] = {
      {"line spacing", 1, {27}},
      {"margin", 3 + 5, {27}},
      {"leading blank line", 3 + 24 + 100, {27}},
      // The graphics command and the blank columns are two writes before one test.
      {"graphics command of a line", kHeader.size() + 3 * kLineBytes + 3 + 1, {27, 27}},
      {"picture byte", kHeader.size() + 3 * kLineBytes + 15 + 200, {27}},
      // The end of a line is not tested: the next line's first write reports again.
      {"end of line", kHeader.size() + 3 * kLineBytes + 576, {27, 27}},
      {"end of the last line", kHeader.size() + 79 * kLineBytes + 580, {27, 27, 27}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    test::TestRig fresh;
    test::MemoryOutput sink(fresh.io->trap);
    sink.failFromByte(c.failAt, platform::err::kOutOfPaper);
    printEpson(fresh.s, *fresh.io, sink, "LPT1");
    EXPECT_EQ(fresh.trapped, c.reports);
    EXPECT_EQ(sink.bytes.size(), c.failAt);
    EXPECT_FALSE(sink.isOpen);
    EXPECT_EQ(fresh.s.errorFlag, state::kTrue);
  }
}

}  // namespace
}  // namespace fenk::print
