// SPDX-License-Identifier: GPL-3.0-or-later
// The screen services, asserted pixel by pixel: the line walk and its styles, the pen
// point, boxes, clipping, the text cursor with its pending column and room check,
// viewport scrolling, the control codes, digit fields, cursor failures, the plane
// view, drawings put off until their page is used, and the text mode after
// closeGraphics, which gives the display back once.
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/sound_silent.h"
#include "platform/screen/fonts.h"
#include "platform/speaker.h"
#include "platform/trap.h"
#include "platform/video_backend.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using test::TestRig;
using Points = std::set<std::pair<int, int>>;

// Every pixel of the page that is not colour 0.
Points litPixels(const TestRig& rig, int page = 0) {
  // Pixels painted in colour 0 cannot be told from untouched ones, so the tests draw in other
  // colours. The set orders points by x, then y.
  Points out;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (rig.pixel(page, x, y) != 0) out.insert({x, y});
  return out;
}

// The cursor as (row, raw column): column 81 while a new line is pending.
std::pair<int, int> cursorOf(const Screen& scr) {
  // The raw accessors are needed here: cursorRow() carries out a pending new line, so reading the
  // position through it would change what is being checked.
  return {scr.rawCursorRow(), scr.rawCursorColumn()};
}

// ---------------------------------------------------------------- lines

TEST(ScreenLines, FollowTheErrorTermFromTheLeftEnd) {
  // With dx 10 and dy 3 the error term starts at 4*3-10 = 2, so y already steps after the first
  // pixel. It then drops to -26 and climbs by 12 a pixel until it is 10 at x 4, which puts the
  // next step at x 5; the last one falls at x 8.
  const Points expected = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2},
                           {6, 2}, {7, 2}, {8, 3}, {9, 3}, {10, 3}};
  // Both directions must light the same pixels, because the walk begins at the end with the
  // smaller x whichever end is given first.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    TestRig rig;
    if (reversed)
      rig.screen().drawLine(10, 3, 0, 0, 12);
    else
      rig.screen().drawLine(0, 0, 10, 3, 12);
    EXPECT_EQ(litPixels(rig), expected);
    EXPECT_EQ(rig.pixel(0, 5, 2), 12);
  }
}

TEST(ScreenLines, SteepLineStepsAlongYAndEndsAtTheFarPoint) {
  // Equal x distances go along y; from the smaller x, y falling here.
  TestRig rig;
  // Seen from (0,0), y takes seven steps and x three. The error term starts at 4*3-7 = 5, so x
  // moves together with the first y step and again on reaching y 3 and y 6.
  rig.screen().drawLine(3, 7, 0, 0, 9);
  const Points expected = {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}};
  EXPECT_EQ(litPixels(rig), expected);
  TestRig rig2;
  rig2.screen().drawLine(5, 10, 0, 15, 9);  // diagonal: y is the longer axis on a tie
  Points diag;
  // With equal distances the term never falls below zero, so both axes step at every pixel and the
  // line is a clean diagonal.
  for (int i = 0; i <= 5; ++i) diag.insert({i, 15 - i});
  EXPECT_EQ(litPixels(rig2), diag);
}

// Pixel n of a line, counted from 0, takes style bit 15 - n % 16. The line has 255 pixels, 15
// whole patterns and 15 bits of a sixteenth, so bit 0 is used once less than the others. For
// 0xAAAA that makes 15*8 + 8 = 128 lit pixels, for 0x5555 15*8 + 7 = 127. The last pixel falls on
// bit 1.
TEST(ScreenLines, StyleBit15GovernsTheFirstPixel) {
  struct Case {
    std::uint16_t style;
    std::vector<int> firstYs;  // the lit y values up to 12
    int count;                 // lit pixels of y 1 … 255
    bool lastLit;              // y 255, the 255th pixel
  } cases[] = {
      {0xAAAA, {1, 3, 5, 7, 9, 11}, 128, true},
      {0x5555, {2, 4, 6, 8, 10, 12}, 127, false},
      {0x3333, {3, 4, 7, 8, 11, 12}, 127, true},
      {0xCCCC, {1, 2, 5, 6, 9, 10}, 128, false},
      {0xFFFF, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 255, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    TestRig rig;
    rig.screen().drawLine(50, 1, 50, 255, 14, c.style);
    std::vector<int> ys;
    // All points share x 50, so the set's order hands out the y values ascending and they can be
    // compared with firstYs directly.
    for (const auto& [x, y] : litPixels(rig)) {
      EXPECT_EQ(x, 50);
      if (y <= 12) ys.push_back(y);
    }
    EXPECT_EQ(ys, c.firstYs);
    EXPECT_EQ(litPixels(rig).size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(rig.pixel(0, 50, 255), c.lastLit ? 14 : 0);
  }
}

TEST(ScreenLines, RightToLeftLineIsStyledFromTheLeftAndEachLineRestartsThePattern) {
  TestRig rig;
  rig.screen().drawLine(10, 0, 0, 0, 7, 0xAAAA);
  // Two three-pixel lines side by side show the restart. Pixels 3 and 5, then 6 and 8 are lit; if
  // the pattern ran on, the second line would begin at bit 12, which is clear in 0xAAAA, and light
  // only 7.
  rig.screen().drawLine(3, 20, 5, 20, 7, 0xAAAA);
  rig.screen().drawLine(6, 20, 8, 20, 7, 0xAAAA);
  const Points expected = {{0, 0},  {2, 0},  {4, 0},  {6, 0},  {8, 0},
                           {10, 0}, {3, 20}, {5, 20}, {6, 20}, {8, 20}};
  EXPECT_EQ(litPixels(rig), expected);
}

TEST(ScreenLines, PenPointContinuesLinesAndFollowsTheGivenEndEvenOffScreen) {
  TestRig rig;
  auto& scr = rig.screen();
  // setPixel also places the pen, so the next line starts at (1,100) without naming that point.
  scr.setPixel(1, 100, 2);
  scr.drawLineFromPen(4, 100, 3);
  scr.drawLineFromPen(4, 102, 4);
  EXPECT_EQ((Points{{1, 100}, {2, 100}, {3, 100}, {4, 100}, {4, 101}, {4, 102}}), litPixels(rig));
  EXPECT_EQ(rig.pixel(0, 1, 100), 3);  // the first line starts on the set pixel
  EXPECT_EQ(rig.pixel(0, 4, 100), 4);  // the second starts at the end of the first

  // Only x 630 to 639 can be shown, yet the pen goes to the end as given. Were it held at the
  // edge, the following lines from the pen would start in the wrong place.
  scr.drawLine(630, 5, 700, 5, 5);
  EXPECT_EQ(std::make_pair(scr.penX(), scr.penY()), std::make_pair(700, 5));
  scr.drawLineFromPen(700, 300, 5);  // wholly off the screen: nothing drawn
  // This line runs from (700,300) back to the last column, so exactly one of its pixels is on the
  // screen.
  scr.drawLineFromPen(639, 300, 6);
  EXPECT_EQ(rig.pixel(0, 639, 5), 5);
  EXPECT_EQ(rig.pixel(0, 639, 300), 6);
  EXPECT_EQ(rig.pixel(0, 638, 300), 0);

  // Fractional end points: nearest integer, halves to even.
  scr.drawLine(20, 20, 22.5, 27.5, 1);
  // 22.5 goes down to 22 and 27.5 up to 28. Rounding halves upwards would end the line at x 23
  // instead.
  EXPECT_EQ(std::make_pair(scr.penX(), scr.penY()), std::make_pair(22, 28));
  EXPECT_EQ(rig.pixel(0, 22, 28), 1);
  EXPECT_EQ(rig.pixel(0, 23, 28), 0);
}

TEST(ScreenLines, OffScreenPartsAreSkipped) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.drawLine(-3, -3, 2, 2, 8);
  scr.drawLine(637, 349, 645, 349, 8);
  scr.setPixel(640, 10, 8);
  scr.setPixel(-1, 10, 8);
  EXPECT_EQ(litPixels(rig), (Points{{0, 0}, {1, 1}, {2, 2}, {637, 349}, {638, 349}, {639, 349}}));
  // The last setPixel lit nothing but still moved the pen to the point it was given.
  EXPECT_EQ(std::make_pair(scr.penX(), scr.penY()), std::make_pair(-1, 10));
  // A read outside the page returns -1, which no colour can be mistaken for; (639,349) is the last
  // point that has a pixel.
  EXPECT_EQ(scr.readPixel(-1, 0), -1);
  EXPECT_EQ(scr.readPixel(640, 0), -1);
  EXPECT_EQ(scr.readPixel(0, 350), -1);
  EXPECT_EQ(scr.readPixel(639, 349), 8);
}

// ---------------------------------------------------------------- boxes

TEST(ScreenBoxes, FillBoxTakesTheCornersInEitherOrder) {
  TestRig a, b;
  a.screen().fillBox(500, 268, 498, 262, 10);
  b.screen().fillBox(498, 262, 500, 268, 10);
  const Points filled = litPixels(a);
  EXPECT_EQ(filled, litPixels(b));
  // Both corners belong to the box: 3 columns (498 to 500) by 7 rows (262 to 268) make 21 pixels.
  EXPECT_EQ(filled.size(), 21u);
  EXPECT_TRUE(filled.count({498, 262}) && filled.count({500, 268}));
  // The pen goes to the second corner as passed, here the upper left one, not to the larger
  // coordinates.
  EXPECT_EQ(std::make_pair(a.screen().penX(), a.screen().penY()), std::make_pair(498, 262));

  TestRig c;  // clipped at the screen edges
  c.screen().fillBox(-10, 345, 2, 400, 3);
  // Columns 0 to 2 and rows 345 to 349 are what remains of the box on the screen.
  EXPECT_EQ(litPixels(c).size(), 3u * 5u);
  EXPECT_EQ(c.pixel(0, 2, 349), 3);
}

TEST(ScreenBoxes, DrawBoxOutlinesBothCornersIncludedAndSetsThePen) {
  TestRig rig;
  rig.screen().drawBox(10, 10, 20, 15, 6);
  // The corners are inserted twice, once by each loop; the set keeps one of each.
  Points outline;
  for (int x = 10; x <= 20; ++x) outline.insert({x, 10}), outline.insert({x, 15});
  for (int y = 10; y <= 15; ++y) outline.insert({10, y}), outline.insert({20, y});
  EXPECT_EQ(litPixels(rig), outline);
  EXPECT_EQ(std::make_pair(rig.screen().penX(), rig.screen().penY()), std::make_pair(20, 15));
}

TEST(ScreenBoxes, DrawBoxCarriesTheStyleAcrossItsEdgesInOrder) {
  // 0x8000 lights the visited pixels 0, 16, 32: edges of 11, 11, 6 and 6 pixels,
  // bottom, top, right, left.
  TestRig rig;
  // The pattern runs on from edge to edge. The bottom edge is visits 0 to 10 and lights (10,15);
  // the top is 11 to 21, where visit 16 is x 15; the right edge, 22 to 27, lights nothing; the
  // left is 28 to 33, where visit 32 is y 14. Corners are visited twice and use up a style bit
  // each time.
  rig.screen().drawBox(10, 10, 20, 15, 6, 0x8000);
  EXPECT_EQ(litPixels(rig), (Points{{10, 15}, {15, 10}, {10, 14}}));
}

// ---------------------------------------------------------------- text

TEST(ScreenText, GlyphCellsArePaintedCompletely) {
  TestRig rig;
  auto& scr = rig.screen();
  // A coloured background shows whether the clear bits of a glyph are painted too: inside the cell
  // they must turn to colour 0, while the pixels around it keep colour 3.
  scr.fillBox(0, 0, 639, 20, 3);
  scr.setTextColour(14);
  scr.moveCursor(2, 3);
  scr.printText("A");
  const auto& glyph = scr.font()['A'];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // In the 43-row grid a cell is 8 by 8 pixels, so row 2, column 3 starts at x 16, y 8. A font
      // byte is one pixel row with bit 7 at the left.
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(rig.pixel(0, 16 + x, 8 + y),
                (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 14 : 0);
    }
  EXPECT_EQ(rig.pixel(0, 15, 8), 3);
  EXPECT_EQ(rig.pixel(0, 24, 15), 3);
  EXPECT_EQ(rig.pixel(0, 16, 16), 3);

  // Eighty spaces clear the row, graphics included.
  scr.moveCursor(2, 1);
  scr.printText(std::string(80, ' '));
  for (int x = 0; x < 640; ++x) EXPECT_EQ(rig.pixel(0, x, 12), 0);
  // Row 2 covers y 8 to 15 only; the pixel rows directly above and below must keep the background.
  EXPECT_EQ(rig.pixel(0, 0, 7), 3);
  EXPECT_EQ(rig.pixel(0, 0, 16), 3);
}

TEST(ScreenText, EightySpacesOnRow43LeaveANewLinePendingWithoutScrolling) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.moveCursor(2, 1);
  scr.printText("KEEP");
  scr.moveCursor(43, 1);
  scr.printText(std::string(80, ' '));
  // Filling column 80 leaves the raw column at 81 instead of moving on. If the new line were made
  // at once, writing a full last row would scroll the screen and lose the top row.
  EXPECT_EQ(cursorOf(scr), std::make_pair(43, 81));
  // cursorColumn() gives the column where the next character will appear, so the pending state
  // reads as 1.
  EXPECT_EQ(scr.cursorColumn(), 1);
  EXPECT_EQ(rig.rowText(2), "KEEP");

  scr.printText("X");  // makes the pending new line: the whole screen scrolls
  EXPECT_EQ(rig.rowText(1), "KEEP");
  EXPECT_EQ(rig.rowText(2), "");
  EXPECT_EQ(rig.rowText(43), "X");
  EXPECT_EQ(cursorOf(scr), std::make_pair(43, 2));
}

TEST(ScreenText, CursorRowCarriesOutThePendingNewLine) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.moveCursor(10, 75);
  // Six characters from column 75 end exactly in column 80, so the room check lets them stay and a
  // new line is left pending.
  scr.printText("ABCDEF");
  EXPECT_EQ(cursorOf(scr), std::make_pair(10, 81));
  // cursorRow() is not a plain read: it moves the cursor to row 11, column 1 before it answers, as
  // the raw position shows afterwards.
  EXPECT_EQ(scr.cursorRow(), 11);
  EXPECT_EQ(cursorOf(scr), std::make_pair(11, 1));

  scr.moveCursor(43, 80);
  scr.printText("Z");
  EXPECT_EQ(scr.cursorRow(), 43);  // the new line on the last row scrolled
  EXPECT_EQ(rig.rowText(42), std::string(79, ' ') + "Z");
}

// The string fits when column + length - 1 is at most 80. From 70, 20 characters would reach 89
// and go to row 6 whole; from 61 they end in column 80 and stay. Starting in column 1, 85
// characters are split at the edge, 80 and 5. An empty string moves nothing, even in column 80.
TEST(ScreenText, RoomCheckStartsANewRowOnlyWhenTheStringDoesNotFit) {
  struct Case {
    int column;
    std::size_t length;
    int endRow, endColumn;
    std::string row5, row6;
  } cases[] = {
      {70, 20, 6, 21, "", std::string(20, 'x')},
      {61, 20, 5, 81, std::string(60, ' ') + std::string(20, 'x'), ""},
      {1, 85, 6, 6, std::string(80, 'x'), std::string(5, 'x')},  // column 1: no room check
      {80, 0, 5, 80, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    TestRig rig;
    rig.screen().moveCursor(5, c.column);
    rig.screen().printText(std::string(c.length, 'x'));
    EXPECT_EQ(cursorOf(rig.screen()), std::make_pair(c.endRow, c.endColumn));
    EXPECT_EQ(rig.rowText(5), c.row5);
    EXPECT_EQ(rig.rowText(6), c.row6);
  }
}

TEST(ScreenText, PrintLineEndsWithANewLine) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.printLine("one");
  // The 80 dashes leave a new line pending and the end of printLine makes that same one. A second
  // new line would put "two" on row 4.
  scr.printLine(std::string(80, '-'));  // a full row: one new line, not two
  scr.printText("two");
  EXPECT_EQ(rig.rowText(1), "one");
  EXPECT_EQ(rig.rowText(2), std::string(80, '-'));
  EXPECT_EQ(rig.rowText(3), "two");
}

TEST(ScreenText, ViewportScrollsOnlyItsOwnRows) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.moveCursor(34, 1);
  scr.printText("ABOVE");
  // 43 rows of 8 pixels end at y 343, so y 344 to 349 belong to no text row; neither scrolling nor
  // clearing the viewport may touch them.
  scr.fillBox(0, 344, 639, 349, 5);  // pixel rows below the grid
  scr.setTextViewport(35, 43);
  EXPECT_EQ(cursorOf(scr), std::make_pair(35, 1));
  // Ten lines go into nine rows. The new line after L8 scrolls out L0 and the one after L9 scrolls
  // out L1, leaving L2 to L9 on rows 35 to 42 and the cursor on an empty row 43.
  for (char i = '0'; i <= '9'; ++i) scr.printLine(std::string{'L', i});
  EXPECT_EQ(rig.rowText(34), "ABOVE");
  EXPECT_EQ(rig.rowText(35), "L2");
  EXPECT_EQ(rig.rowText(42), "L9");
  EXPECT_EQ(rig.rowText(43), "");
  EXPECT_EQ(rig.pixel(0, 0, 344), 5);

  scr.clearTextViewport();
  EXPECT_EQ(cursorOf(scr), std::make_pair(35, 1));
  EXPECT_EQ(rig.rowText(35), "");
  EXPECT_EQ(rig.rowText(34), "ABOVE");
  EXPECT_EQ(rig.pixel(0, 0, 344), 5);

  scr.resetTextViewport();
  EXPECT_EQ(cursorOf(scr), std::make_pair(1, 1));
  EXPECT_EQ(std::make_pair(scr.viewportTop(), scr.viewportBottom()), std::make_pair(1, 43));
}

// Tab stops lie at columns 1, 9, 17 and so on, so a tab from 74 fills the row and ends at raw
// column 81. Cursor moves wrap between rows inside the viewport but stop at its first and last
// position. Line feed and return both go to the start of the next row.
TEST(ScreenText, ControlCodesMoveTheCursorInsteadOfPrinting) {
  struct Case {
    const char* name;
    char code;
    int row, column;        // start
    int endRow, endColumn;  // raw
  } cases[] = {
      {"bell", 7, 36, 5, 36, 5},
      {"tab from 1", 9, 36, 1, 36, 9},
      {"tab from 9", 9, 36, 9, 36, 17},
      {"tab from 74", 9, 36, 74, 36, 81},
      {"line feed", 10, 36, 5, 37, 1},
      {"return", 13, 36, 5, 37, 1},
      {"home", 11, 40, 5, 35, 1},
      {"clear", 12, 40, 5, 35, 1},
      {"right", 28, 36, 5, 36, 6},
      {"right at 80", 28, 36, 80, 37, 1},
      {"right at 80 last row", 28, 43, 80, 43, 80},
      {"left", 29, 36, 5, 36, 4},
      {"left at 1", 29, 36, 1, 35, 80},
      {"left at 1 top row", 29, 35, 1, 35, 1},
      {"up", 30, 36, 5, 35, 5},
      {"up at top", 30, 35, 5, 35, 5},
      {"down", 31, 36, 5, 37, 5},
      {"down at bottom", 31, 43, 5, 43, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRig rig;
    auto& scr = rig.screen();
    // The two marker texts must be printed before the viewport is set, because moveCursor refuses
    // row 34 afterwards. BOTTOM would move if a code scrolled the viewport, and OUTSIDE would
    // change if a code reached beyond it.
    scr.moveCursor(43, 1);
    scr.printText("BOTTOM");
    scr.moveCursor(34, 1);
    scr.printText("OUTSIDE");
    scr.setTextViewport(35, 43);
    scr.moveCursor(c.row, c.column);
    scr.printText(std::string(1, c.code));
    EXPECT_EQ(cursorOf(scr), std::make_pair(c.endRow, c.endColumn));
    EXPECT_EQ(rig.rowText(34), "OUTSIDE");
    EXPECT_EQ(rig.rowText(43), c.code == 12 ? "" : "BOTTOM");  // nothing scrolled
    // The bell must make exactly one sound event and the other codes none.
    EXPECT_EQ(rig.sound->events.size(), c.code == 7 ? 1u : 0u);
  }
}

TEST(ScreenText, TabPrintsSpacesAndOtherLowCodesPrintGlyphs) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.printText("XXXXXXXXXXXX");
  scr.moveCursor(1, 3);
  // From column 3 the tab overwrites columns 3 to 8 with six spaces, so the bar lands in column 9
  // and the last three X stay.
  scr.printText("\t|");
  EXPECT_EQ(rig.rowText(1), "XX      |XXX");
  // 219 does not fit a signed char, hence the cast. Codes 1, 8, 14 and 27 have no cursor action
  // here, so they must show up as cells of the row like ordinary characters.
  const std::string glyphCodes = {'\x01', '\x08', '\x0E', '\x1B', static_cast<char>(219)};
  scr.moveCursor(2, 1);
  scr.printText(glyphCodes);
  EXPECT_EQ(rig.rowText(2), glyphCodes);
}

TEST(ScreenText, MoveCursorOutsideTheViewportOrColumnsFailsWith5) {
  struct Case {
    int row, column;
  } bad[] = {{34, 1}, {44, 1}, {35, 0}, {35, 81}, {0, 5}};
  TestRig rig;
  auto& scr = rig.screen();
  scr.setTextViewport(35, 43);
  scr.moveCursor(40, 7);
  for (const auto& c : bad) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    // The rig's record is emptied before each attempt, so the comparison proves exactly one error
    // per bad position.
    rig.trapped.clear();
    scr.moveCursor(c.row, c.column);
    EXPECT_EQ(rig.trapped, std::vector<int>{5});
    // A refused move leaves the cursor where it was, not at the nearest allowed place.
    EXPECT_EQ(cursorOf(scr), std::make_pair(40, 7));
  }
  rig.trapped.clear();
  scr.resetTextViewport();
  // Row 43 was valid under the larger grid; with 25 rows the same call must fail, while the last
  // cell of the new grid is accepted.
  scr.setTextGrid(25);
  scr.moveCursor(43, 1);
  EXPECT_EQ(rig.trapped, std::vector<int>{5});
  scr.moveCursor(25, 80);
  EXPECT_EQ(cursorOf(scr), std::make_pair(25, 80));
}

// ---------------------------------------------------------------- digit fields

TEST(ScreenDigitFields, PrintFormattedWritesThroughTheRoomCheck) {
  TestRig rig;
  auto& scr = rig.screen();
  // The formatted text is four characters wide, leading blank included. From column 78 it would
  // reach column 81, so all of it moves to row 4.
  scr.moveCursor(3, 78);
  scr.printFormatted("##.#", 0.5);
  EXPECT_EQ(rig.rowText(3), "");
  EXPECT_EQ(rig.rowText(4), " 0.5");
  EXPECT_EQ(cursorOf(scr), std::make_pair(4, 5));
}

// ---------------------------------------------------------------- pages and planes

TEST(ScreenPages, PlaneBytesOfPage0MatchItsPixelsWhateverTheDrawingPage) {
  TestRig rig;
  auto& scr = rig.screen();
  // The colours vary within a byte and from byte to byte, so a swapped plane, bit or offset shows.
  // The first eight pixels are 0, 7, 14, 5, 12, 3, 10, 1, which gives 0x55 for plane 0.
  for (int x = 0; x < 640; ++x) scr.setPixel(x, 7, (x * 7 + x / 8) & 15);
  // The first argument is the drawing page, the second the shown page. Filling page 1 with colour
  // 15 would set every bit if plane reads followed the drawing page.
  scr.setScreenPages(1, 0);
  scr.fillBox(0, 0, 639, 349, 15);
  for (int plane = 0; plane < 4; ++plane)
    for (int k = 0; k < 80; ++k) {
      // A plane byte holds one bit of eight neighbouring pixels, the leftmost in bit 7. A pixel
      // row takes 80 bytes, so byte k of row 7 is at 7 * 80 + k.
      unsigned expected = 0;
      for (int i = 0; i < 8; ++i)
        expected |= ((rig.pixel(0, 8 * k + i, 7) >> plane) & 1u) << (7 - i);
      ASSERT_EQ(scr.readPlaneByte(plane, 7 * 80 + k), expected) << plane << " " << k;
    }
  // The plane chosen through the graphics controller's read map select.
  rig.io->ports.portOut(0x3CE, 4);
  rig.io->ports.portOut(0x3CF, 2);
  EXPECT_EQ(scr.readPlaneByte(7 * 80 + 3), scr.readPlaneByte(2, 7 * 80 + 3));
  EXPECT_EQ(scr.readPlaneByte(0, 0), 0);
  EXPECT_EQ(scr.readPixel(0, 0), 15);  // pixel reads follow the drawing page
}

TEST(ScreenPages, ClearScreenClearsOnlyTheDrawingPage) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.setScreenPages(1, 0);
  scr.fillBox(0, 0, 9, 9, 4);
  scr.setScreenPages(0, 0);
  scr.fillBox(0, 0, 9, 9, 4);
  scr.moveCursor(5, 5);
  scr.clearScreen();
  EXPECT_EQ(litPixels(rig, 0).size(), 0u);
  // The 10 by 10 box on page 1 survives, although page 0 was cleared and its cursor sent home.
  EXPECT_EQ(litPixels(rig, 1).size(), 100u);
  EXPECT_EQ(cursorOf(scr), std::make_pair(1, 1));
}

TEST(ScreenPages, OnlyChangesToTheShownPageCount) {
  TestRig rig;
  auto& scr = rig.screen();
  const auto v0 = scr.model().shownVersion();
  scr.setScreenPages(1, 0);
  scr.drawLine(0, 0, 100, 0, 3);
  scr.printText("hidden");
  // Neither drawing on page 1 nor making it the drawing page alters what is shown, so the version
  // must stand still.
  EXPECT_EQ(scr.model().shownVersion(), v0);
  scr.setScreenPages(0, 0);
  scr.drawLine(0, 0, 100, 0, 3);
  // Returning to drawing page 0 adds nothing, as page 0 was shown all along, and a whole line
  // counts as one change, not one per pixel.
  EXPECT_EQ(scr.model().shownVersion(), v0 + 1);
}

TEST(ScreenPages, ADeferredDrawingRunsOnceWhenItsPageIsFirstUsed) {
  // Each way of using a page's pixels, with page 1 the drawing page while page 0 is
  // shown; the drawing is put off for page `page` and sets pixel (300, 200) there.
  struct Case {
    const char* name;
    int page;
    std::function<void(Screen&)> use;
  };
  // std::as_const picks the const model(), so even a read-only look at a page's rows must run the
  // drawing first.
  const Case cases[] = {
      {"the page's rows read", 1, [](Screen& scr) { std::as_const(scr).model().pageData(1); }},
      {"a pixel read on the drawing page", 1, [](Screen& scr) { scr.readPixel(0, 0); }},
      {"a plane byte of page 0", 0, [](Screen& scr) { scr.readPlaneByte(2, 0); }},
      {"a line on the drawing page", 1, [](Screen& scr) { scr.drawLine(0, 0, 0, 0, 5); }},
      {"text on the drawing page", 1, [](Screen& scr) { scr.printText("x"); }},
      {"both run on demand", 0, [](Screen& scr) { scr.model().drawDeferred(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRig rig;
    Screen& scr = rig.screen();
    scr.setScreenPages(1, 0);
    int runs = 0, replaced = 0;
    // This one must never run: a page holds a single put-off drawing, and the next deferDrawing
    // for the same page takes its place.
    scr.model().deferDrawing(c.page, [&] { ++replaced; });
    // The drawing may run while another page is being drawn on, so it selects its own page and
    // then puts pages 1 and 0 back. The draw that set it off would otherwise continue on the wrong
    // page.
    scr.model().deferDrawing(c.page, [&, page = c.page] {
      ++runs;
      scr.setScreenPages(page, 0);
      scr.setPixel(300, 200, 9);
      scr.setScreenPages(1, 0);
    });
    scr.model().pageData(1 - c.page);  // the other page runs nothing
    EXPECT_EQ(runs, 0);
    // Used twice, the page runs its drawing only the first time. The drawing also uses the page
    // itself while it runs, and that must not start it again.
    c.use(scr);
    c.use(scr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(replaced, 0) << "a later drawing replaces the one put off before";
    EXPECT_EQ(rig.pixel(c.page, 300, 200), 9);
    EXPECT_EQ(rig.pixel(1 - c.page, 300, 200), 0);
    EXPECT_EQ(std::pair(scr.model().drawPage(), scr.model().shownPage()), std::pair(1, 0));
  }
}

TEST(ScreenPages, ADeferredDrawingRunByADrawLeavesThePenWhereThatDrawPutIt) {
  // The drawing put off moves the pen itself (a plot ends where its last line does);
  // running it on the way into a draw must not leave the pen there.
  struct Case {
    const char* name;
    std::function<void(Screen&)> draw;
    std::pair<int, int> pen;
  };
  const Case cases[] = {
      {"a pixel", [](Screen& scr) { scr.setPixel(10, 20, 3); }, {10, 20}},
      {"a line", [](Screen& scr) { scr.drawLine(10, 20, 30, 40, 3); }, {30, 40}},
      {"a box", [](Screen& scr) { scr.drawBox(10, 20, 30, 40, 3); }, {30, 40}},
      {"a filled box", [](Screen& scr) { scr.fillBox(10, 20, 30, 40, 3); }, {30, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRig rig;
    Screen& scr = rig.screen();
    // This drawing ends with the pen at (400,250). The draw that sets it off has to place its own
    // pen after running it, or the pen would stay there.
    scr.model().deferDrawing(0, [&] { scr.drawLine(300, 200, 400, 250, 9); });
    c.draw(scr);
    EXPECT_EQ(rig.pixel(0, 400, 250), 9) << "the drawing put off ran";
    EXPECT_EQ(rig.pixel(0, 10, 20), 3);
    EXPECT_EQ(std::pair(scr.penX(), scr.penY()), c.pen);
  }
}

TEST(ScreenPages, DeferringADrawingOfTheShownPageCountsAsAChange) {
  TestRig rig;
  auto& model = rig.screen().model();
  const auto v0 = model.shownVersion();
  model.deferDrawing(1, [] {});
  EXPECT_EQ(model.shownVersion(), v0);
  // Nothing is drawn yet, but the shown page will look different once it is used, so the version
  // rises as soon as the drawing is put off.
  model.deferDrawing(0, [] {});
  EXPECT_EQ(model.shownVersion(), v0 + 1);
}

// ---------------------------------------------------------------- modes

class RefusingVideo final : public VideoBackend {
 public:
  // Refusing the mode is what makes Screen report error 5; the other overrides only satisfy the
  // interface.
  bool openGraphics() override { return false; }
  void closeGraphics() override {}
  void present(const ScreenModel&) override {}
  void pumpEvents(KeyBuffer&, int) override {}
  bool hasKeyboard() const override { return false; }
};

TEST(ScreenModes, OpenGraphicsOnADisplayWithoutTheModeFailsAndStaysInTextMode) {
  Trap trap;
  std::vector<int> trapped;
  // The handler records the number and returns, so openGraphics carries on after the error and
  // must still leave the screen in text mode.
  trap.install([&](int n) { trapped.push_back(n); });
  RefusingVideo video;
  SilentSound silent;
  Speaker speaker(silent);
  std::ostringstream out;
  // Screen is declared last and so destroyed first, while the trap, video, speaker and stream
  // passed to it still exist.
  Screen scr(trap, video, speaker, installedFont(), out);
  scr.openGraphics();
  EXPECT_EQ(trapped, std::vector<int>{5});
  EXPECT_FALSE(scr.inGraphicsMode());
  scr.printLine("Cannot initialise EGA/EGA Emulation graphics.");
  EXPECT_EQ(out.str(), "Cannot initialise EGA/EGA Emulation graphics.\n");
}

TEST(ScreenModes, OpenGraphicsClearsBothPagesWithA25RowGridOf14PixelCells) {
  TestRig rig;
  auto& scr = rig.screen();
  // Both pages are filled beforehand, because clearing only the drawing page would otherwise go
  // unnoticed.
  scr.setScreenPages(1, 1);
  scr.fillBox(0, 0, 639, 349, 9);
  scr.setScreenPages(0, 0);
  scr.fillBox(0, 0, 639, 349, 9);
  scr.openGraphics();
  EXPECT_EQ(litPixels(rig, 0).size() + litPixels(rig, 1).size(), 0u);
  EXPECT_EQ(scr.textRows(), 25);
  EXPECT_EQ(cursorOf(scr), std::make_pair(1, 1));

  scr.fillBox(0, 0, 639, 349, 9);
  scr.setTextColour(15);
  scr.moveCursor(25, 1);
  scr.printText(std::string(1, static_cast<char>(219)));  // full block
  // Row 25 starts at y 24 * 14 = 336. The 8-row glyph fills y 336 to 343 and the remaining six
  // pixel rows of the cell are painted colour 0, down to the last row of the screen.
  for (int y = 336; y < 344; ++y) EXPECT_EQ(rig.pixel(0, 3, y), 15);
  for (int y = 344; y < 350; ++y) EXPECT_EQ(rig.pixel(0, 3, y), 0);
  EXPECT_EQ(rig.pixel(0, 3, 335), 9);
  EXPECT_EQ(rig.pixel(0, 8, 340), 9);
}

TEST(ScreenModes, TextModeWritesToTheTextStream) {
  TestRig rig;
  auto& scr = rig.screen();
  scr.moveCursor(1, 1);
  scr.printText("on screen");
  // Text printed in graphics mode must not reach the stream. After closing, setting the grid and
  // colour and clearing the screen must add nothing to it either, so only the final line is found
  // there.
  scr.closeGraphics();
  scr.setTextGrid(25);
  scr.setTextColour(7);
  scr.clearScreen();
  scr.printLine("FENK terminated correctly.");
  EXPECT_EQ(rig.textOut.str(), "FENK terminated correctly.\n");
  EXPECT_FALSE(scr.inGraphicsMode());
}

class CountingVideo final : public VideoBackend {
 public:
  // The comma expression counts the call and then reports success.
  bool openGraphics() override { return ++opens, true; }
  void closeGraphics() override { ++closes; }
  void present(const ScreenModel&) override {}
  void pumpEvents(KeyBuffer&, int) override {}
  bool hasKeyboard() const override { return false; }
  int opens = 0, closes = 0;
};

TEST(ScreenModes, ClosingGraphicsGivesTheDisplayBackOnceAndOnlyWhenOpen) {
  Trap trap;
  CountingVideo video;
  SilentSound silent;
  Speaker speaker(silent);
  std::ostringstream out;
  Screen scr(trap, video, speaker, installedFont(), out);
  scr.closeGraphics();  // in text mode: nothing to give back
  EXPECT_EQ(video.closes, 0);
  scr.openGraphics();
  scr.closeGraphics();
  // The second close finds the screen already in text mode and must not reach the backend again.
  scr.closeGraphics();
  EXPECT_EQ(video.opens, 1);
  EXPECT_EQ(video.closes, 1);
}

}  // namespace
}  // namespace fenk::platform

namespace fenk::platform {
namespace {

// The line walk written out plainly, one pixel at a time, for comparison.
std::vector<std::pair<int, int>> referenceLine(int x1, int y1, int x2, int y2) {
  // Swapping the ends makes the walk run left to right; y may then rise or fall, which sy records.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = std::abs(y2 - y1), sy = y2 < y1 ? -1 : 1;
  const bool xMajor = dx > dy;
  const int big = xMajor ? dx : dy, small = xMajor ? dy : dx;
  // The term is tested before it is updated, so a step on the shorter axis shows from the next
  // pixel on. With small 0 it stays negative and the line is straight; with both distances 0 the
  // loop still gives one pixel.
  int e = 4 * small - big, x = x1, y = y1;
  std::vector<std::pair<int, int>> out;
  // The bound is inclusive: big + 1 pixels, both end points among them.
  for (int i = 0; i <= big; ++i) {
    out.emplace_back(x, y);
    if (xMajor)
      ++x;
    else
      y += sy;
    if (e >= 0) {
      if (xMajor)
        y += sy;
      else
        ++x;
      e += 4 * (small - big);
    } else {
      e += 4 * small;
    }
  }
  return out;
}

TEST(ScreenLines, SteepAndShallowLinesMatchThePlainWalk) {
  test::TestRig rig;
  // Small dy values are tried one by one, where the longer axis changes between x and y; beyond 20
  // steps of 37 are enough to cover long steep lines.
  for (int dx = -3; dx <= 3; ++dx)
    for (int dy = -300; dy <= 300; dy += (std::abs(dy) < 20 ? 1 : 37)) {
      SCOPED_TRACE(testing::Message() << "dx " << dx << " dy " << dy);
      rig.screen().clearScreen();
      // A rising line starts lower by its own height and ends at y 20, and a falling one ends at y
      // 299 at most, so nothing is clipped and the pixel counts can be compared.
      const int x1 = 300, y1 = 20 + (dy < 0 ? -dy : 0);
      // Colour 0 places the pen without lighting anything.
      rig.screen().setPixel(x1, y1, 0);
      rig.screen().drawLineFromPen(x1 + dx, y1 + dy, 9);
      auto want = referenceLine(x1, y1, x1 + dx, y1 + dy);
      int lit = 0;
      for (int y = 0; y < 350; ++y)
        for (int x = 290; x < 310; ++x) lit += rig.pixel(0, x, y) == 9;
      // The walk never repeats a pixel. An equal count together with every wanted pixel being lit
      // therefore proves the two sets are the same, with no stray pixels in the columns looked at.
      EXPECT_EQ(lit, static_cast<int>(want.size()));
      for (auto [x, y] : want) EXPECT_EQ(rig.pixel(0, x, y), 9) << x << "," << y;
    }
}

TEST(ScreenLines, LinesFromThePenSetThePixelsOfThePlainWalkAndLeaveThePenAtTheEnd) {
  test::TestRig rig;
  // A fixed seed makes a failure repeatable. The cases share this generator, so changing or
  // reordering one changes the points of those after it.
  std::mt19937 rng(5);
  const auto within = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng); };
  struct Point {
    int x, y;
  };
  struct Case {
    const char* name;
    std::function<Point()> next;
  };
  int column = 1;
  const Case cases[] = {
      {"a trace: neighbouring columns",
       [&] {
         // About one point in four stays in the same column, which gives vertical lines; the
         // others move one column to the right.
         column = column % 500 + (within(0, 3) == 0 ? 0 : 1);
         return Point{column, within(1, 256)};
       }},
      {"flat runs",
       [&] {
         return Point{within(0, 639), 200};
       }},
      {"long lines every way",
       [&] {
         return Point{within(0, 639), within(0, 349)};
       }},
      {"through and beyond the edges",
       [&] {
         return Point{within(-700, 1300), within(-400, 750)};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.screen().clearScreen();
    rig.screen().setPixel(250, 128, 0);
    std::vector<Point> points;
    // All points are made before drawing, so the screen and the plain walk work from the same
    // list; next() would give different ones on a second call.
    for (int i = 0; i < 300; ++i) points.push_back(c.next());
    for (const auto& p : points) rig.screen().drawLineFromPen(p.x, p.y, 9);
    Points want;
    int x = 250, y = 128;
    for (const auto& p : points) {
      // The plain walk covers the full line and only then drops pixels off the screen. A clipped
      // line must keep those same pixels, so it cannot simply restart its error term at the screen
      // edge.
      for (auto [px, py] : referenceLine(x, y, p.x, p.y))
        if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) want.insert({px, py});
      x = p.x;
      y = p.y;
    }
    EXPECT_TRUE(litPixels(rig) == want);
    // The pen must hold the last point as given, even when that lies off the screen.
    EXPECT_EQ(std::pair(rig.screen().penX(), rig.screen().penY()), std::pair(x, y));
  }
}

}  // namespace
}  // namespace fenk::platform
