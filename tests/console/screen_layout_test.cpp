// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed screen on both pages: the outlines at their corners and just outside
// them, the banner, every menu entry and status label with its colours, and the
// menu's restoring of a row written over.
#include "console/screen_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "console/menu_rows.h"
#include "support/test_platform.h"

namespace fenk::console {
namespace {

using test::TestRig;

// The colour of the first lit pixel of the text cell, 0 for an empty cell.
int cellColour(const TestRig& rig, int page, int row, int column) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (int c = rig.pixel(page, (column - 1) * 8 + x, (row - 1) * 8 + y)) return c;
  return 0;
}

// Columns first … 79 of a row (column 80 holds the boxes' right edges), trailing
// blanks dropped.
std::string columnsFrom(const TestRig& rig, int row, int first, int page) {
  std::string text = rig.rowText(row, page);
  text.resize(79, ' ');
  text = text.substr(static_cast<std::size_t>(first - 1));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ScreenLayout, FrameOutlinesOnBothPages) {
  TestRig rig;
  rig.s.colours.frameColour = 3;
  drawScreenFrame(rig.s, *rig.io);
  EXPECT_EQ(rig.screen().model().drawPage(), 0);
  EXPECT_EQ(rig.screen().model().shownPage(), 0);
  EXPECT_EQ(rig.screen().textColour(), rig.s.colours.accentColour);
  const int frame = rig.s.colours.frameColour, key = rig.s.colours.keyColour,
            accent = rig.s.colours.accentColour;
  struct Probe {
    int x, y, colour;
  } probes[] = {
      // plot frame (0,0)–(501,257)
      {0, 0, frame},
      {501, 0, frame},
      {0, 257, frame},
      {501, 257, frame},
      {250, 257, frame},
      {0, 128, frame},
      {1, 1, 0},
      {500, 256, 0},
      {502, 0, 0},
      {502, 257, 0},
      {0, 258, 0},
      {501, 258, 0},
      // banner box (505,0)–(639,40)
      {505, 0, frame},
      {639, 0, frame},
      {505, 40, frame},
      {639, 40, frame},
      {504, 0, 0},
      {504, 40, 0},
      {505, 41, 0},
      {506, 1, 0},
      {638, 39, 0},
      // channel-1 box (505,43)–(639,89)
      {505, 42, 0},
      {505, 43, key},
      {639, 43, key},
      {505, 89, key},
      {639, 89, key},
      {504, 60, 0},
      {505, 90, 0},
      {638, 88, 0},
      // channel-2 box (505,92)–(639,138)
      {505, 91, 0},
      {505, 92, accent},
      {639, 92, accent},
      {505, 138, accent},
      {639, 138, accent},
      {505, 139, 0},
      // status box (505,141)–(639,270)
      {505, 140, 0},
      {505, 141, frame},
      {639, 141, frame},
      {505, 270, frame},
      {639, 270, frame},
      {504, 270, 0},
      {505, 271, 0},
      {638, 269, 0},
      // the gap between the plot and the boxes, and the window bar's place
      {503, 100, 0},
      {1, 265, 0},
      {0, 260, 0},
  };
  for (int page = 0; page <= 1; ++page)
    for (const auto& p : probes) {
      SCOPED_TRACE(testing::Message() << "page " << page << " (" << p.x << "," << p.y << ")");
      EXPECT_EQ(rig.pixel(page, p.x, p.y), p.colour);
    }
}

TEST(ScreenLayout, BannerOnBothPagesInAccentColour) {
  TestRig rig;
  drawScreenFrame(rig.s, *rig.io);
  for (int page = 0; page <= 1; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(columnsFrom(rig, 2, 67, page), "PC-FENK Mk2");
    EXPECT_EQ(columnsFrom(rig, 3, 66, page), "DEMO Ver 3.3a");
    // The maker notice: exactly 15 characters from column 65, so through column 79.
    EXPECT_EQ(columnsFrom(rig, 4, 65, page), "FENK for Linux");
    EXPECT_EQ(columnsFrom(rig, 5, 65, page), "Rebuild Ed. 1.0");
    EXPECT_EQ(cellColour(rig, page, 2, 67), rig.s.colours.accentColour);
    EXPECT_EQ(cellColour(rig, page, 5, 79), rig.s.colours.accentColour);
  }
}

TEST(ScreenLayout, MenuPanelAndStatusLabelsOnBothPages) {
  TestRig rig;
  drawMenuPanel(rig.s, *rig.io);
  EXPECT_EQ(rig.screen().textColour(), rig.s.colours.labelColour);
  EXPECT_EQ(rig.screen().model().drawPage(), 0);
  const auto& menu = test::kMenuRows;
  struct Label {
    int row;
    const char* text;
  } labels[] = {{7, "CH1 :"},       {8, "FS Vt:"},      {9, "T/Smp:"},      {10, "V/Div:"},
                {11, "T/Div:"},     {13, "CH2 :"},      {14, "FS Vt:"},     {15, "T/Smp:"},
                {16, "V/Div:"},     {17, "T/Div:"},     {19, "Start:"},     {21, "Trace:"},
                {23, "#Samples:"},  {25, "Buff.Size:"}, {27, "Trig Mode:"}, {29, "Trig from:"},
                {31, "Port Addr:"}, {33, "Host Clk:"}};
  for (int page = 0; page <= 1; ++page) {
    SCOPED_TRACE(page);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rig.rowText(35 + i, page), menu[i]) << "row " << 35 + i;
    for (const auto& label : labels)
      EXPECT_EQ(rig.rowText(label.row, page), std::string(64, ' ') + label.text)
          << "row " << label.row;
    // Rows 6, 12, 18 … between the labels, and the rows around the menu, stay empty.
    for (int row : {6, 12, 18, 20, 34, 42, 43})
      EXPECT_EQ(rig.rowText(row, page), "") << "row " << row;
    // Hot-key parts in keyColour, the rest in normalColour.
    struct Cell {
      int row, column, colour;
    } cells[] = {{35, 2, rig.s.colours.keyColour},
                 {35, 3, rig.s.colours.normalColour},
                 {36, 60, rig.s.colours.keyColour},
                 {36, 61, rig.s.colours.keyColour},
                 {36, 62, 0},
                 {36, 63, rig.s.colours.normalColour},
                 {36, 80, rig.s.colours.normalColour},
                 {38, 65, rig.s.colours.keyColour},
                 {38, 67, rig.s.colours.normalColour},
                 {41, 64, rig.s.colours.keyColour},
                 {41, 65, rig.s.colours.normalColour},
                 {7, 65, rig.s.colours.alertColour},
                 {13, 69, rig.s.colours.alertColour},
                 {8, 65, rig.s.colours.labelColour},
                 {33, 72, rig.s.colours.labelColour}};
    for (const auto& c : cells)
      EXPECT_EQ(cellColour(rig, page, c.row, c.column), c.colour) << c.row << "," << c.column;
  }
}

TEST(ScreenLayout, MenuPanelRestoresARowWrittenOver) {
  TestRig rig;
  drawScreenFrame(rig.s, *rig.io);
  drawMenuPanel(rig.s, *rig.io);
  const std::vector<std::uint8_t> before(rig.screen().model().pageData(0),
                                         rig.screen().model().pageData(0) + platform::kPagePixels);
  rig.screen().moveCursor(35, 1);
  rig.screen().printText("Printing display...  12-21-2026  09:05:07");
  rig.screen().moveCursor(35, 1);
  rig.screen().printText(std::string(80, ' '));
  drawMenuPanel(rig.s, *rig.io);
  const std::vector<std::uint8_t> after(rig.screen().model().pageData(0),
                                        rig.screen().model().pageData(0) + platform::kPagePixels);
  EXPECT_TRUE(before == after);
}

}  // namespace
}  // namespace fenk::console
