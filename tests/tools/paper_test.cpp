// SPDX-License-Identifier: GPL-3.0-or-later
// Where a printed page lies on a sheet of paper, as printed and upright, and the words
// and locale sizes that name the paper.
#include "printview/paper.h"

#include <gtest/gtest.h>

namespace fenk::printview {
namespace {

TEST(Paper, NamesAndWidthsGiveTheSheet) {
  Paper paper{};
  for (const auto& [word, wanted] : {std::pair{"a4", Paper::a4},
                                     {"A4", Paper::a4},
                                     {"letter", Paper::letter},
                                     {"printed", Paper::printed}}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(parsePaper(word, paper));
    EXPECT_EQ(paper, wanted);
  }
  for (const char* word : {"", "a5", "legal", "a4 "}) EXPECT_FALSE(parsePaper(word, paper)) << word;
  EXPECT_EQ(paperOfWidth(210), Paper::a4);
  EXPECT_EQ(paperOfWidth(216), Paper::letter);
  EXPECT_EQ(paperOfWidth(0), Paper::a4);
}

TEST(Paper, ThePictureLiesWhereThePrinterStartsItsPage) {
  // A LaserJet page 150 dots across and 300 down at 75 dpi: 2 x 4 inches as printed.
  PrintedPage laser;
  laser.width = 150;
  laser.height = 300;
  laser.pcl = true;
  laser.pclDpi = 75;
  laser.ink.assign(150 * 300, 0);
  PrintedPage epson = laser;
  epson.pcl = false;
  epson.escp = true;
  epson.width = 240;   // 2 inches at 120 dpi
  epson.height = 288;  // 4 inches at 72 dpi
  epson.ink.assign(240 * 288, 0);
  constexpr double a4Width = 210 / 25.4 * 72, a4Height = 297 / 25.4 * 72;
  const struct {
    const char* what;
    const PrintedPage& page;
    Paper paper;
    Orientation orientation;
    PdfPlacement wanted;
  } cases[] = {
      {"laser printed", laser, Paper::printed, Orientation::asPrinted, {144, 288, 0, 0}},
      {"laser upright printed", laser, Paper::printed, Orientation::upright, {288, 144, 0, 0}},
      {"laser on letter", laser, Paper::letter, Orientation::asPrinted, {612, 792, 18, 36}},
      // Upright: the sheet's top edge at the left, its left edge at the bottom.
      {"laser upright on letter",
       laser,
       Paper::letter,
       Orientation::upright,
       {792, 612, 36, 612 - 18 - 144}},
      {"epson on a4", epson, Paper::a4, Orientation::asPrinted, {a4Width, a4Height, 9, 9}},
      {"epson upright on a4",
       epson,
       Paper::a4,
       Orientation::upright,
       {a4Height, a4Width, 9, a4Width - 9 - 144}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PagePicture picture(c.page, c.orientation);
    const PdfPlacement got = placeOnPaper(picture, c.page, c.paper, c.orientation);
    EXPECT_DOUBLE_EQ(got.pageWidth, c.wanted.pageWidth);
    EXPECT_DOUBLE_EQ(got.pageHeight, c.wanted.pageHeight);
    EXPECT_DOUBLE_EQ(got.left, c.wanted.left);
    EXPECT_DOUBLE_EQ(got.top, c.wanted.top);
  }
}

}  // namespace
}  // namespace fenk::printview
