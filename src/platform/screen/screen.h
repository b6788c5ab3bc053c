// SPDX-License-Identifier: GPL-3.0-or-later
// Screen: the display services the program draws with. Graphics mode with two
// pages, the 8 × 8 text grid (80 × 43, or 80 × 25 before the command loop selects
// 43 rows), text output with its room check, scrolling viewport and control codes,
// lines with styles, boxes and pixel reads. After closeGraphics the screen is the
// 80 × 25 text mode, whose output goes to standard output.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/screen/screen_model.h"

namespace fenk::platform {

class Trap;
class VideoBackend;
class Speaker;

class Screen {
 public:
  Screen(Trap& trap, VideoBackend& video, Speaker& speaker, const Font8x8& font,
         std::ostream& textOut);

  // Enters the graphics mode, page 0 drawn and shown, both pages cleared, 25 text rows.
  // Fails through the trap when the display cannot provide it.
  void openGraphics();
  // Back to the 80 × 25 text mode showing page 0.
  void closeGraphics();
  bool inGraphicsMode() const { return graphics_; }
  // 43 or 25 rows; the viewport becomes the whole grid and the cursor goes to (1, 1).
  void setTextGrid(int rows);
  int textRows() const { return rows_; }
  void setScreenPages(int drawPage, int shownPage) { model_.setPages(drawPage, shownPage); }
  // Drawing page to colour 0 (text mode: nothing to erase), cursor to (1, 1).
  void clearScreen();
  void setTextViewport(int top, int bottom);
  void resetTextViewport();
  void clearTextViewport();

  void setTextColour(int foreground) { textColour_ = foreground & 15; }
  int textColour() const { return textColour_; }
  // Fails with 5 through the trap for a row outside the viewport or a column outside 1 … 80.
  void moveCursor(int row, int column);
  void printText(std::string_view text);
  void printLine(std::string_view text);
  // format "##", "#####" or "##.#": the text state::digitField gives, through the room
  // check.
  void printFormatted(std::string_view format, double value);
  // The cursor's row, after carrying out a pending new line.
  int cursorRow();
  // The cursor's column; 1 while the cursor stands past column 80.
  int cursorColumn() const { return column_ > kTextColumns ? 1 : column_; }
  // The raw cursor (column 81 past the end of a row), for tests; no pending new line is made.
  int rawCursorRow() const { return row_; }
  int rawCursorColumn() const { return column_; }
  int viewportTop() const { return top_; }
  int viewportBottom() const { return bottom_; }

  void setPixel(double x, double y, int colour);
  // Line from (x1, y1), or from the pen point, to (x2, y2); coordinates are rounded
  // to the nearest integer, halves to even.
  void drawLine(double x1, double y1, double x2, double y2, int colour,
                std::uint16_t style = 0xFFFF);
  void drawLineFromPen(double x2, double y2, int colour, std::uint16_t style = 0xFFFF);
  void drawBox(double x1, double y1, double x2, double y2, int colour,
               std::uint16_t style = 0xFFFF);
  void fillBox(double x1, double y1, double x2, double y2, int colour);
  int penX() const { return penX_; }
  int penY() const { return penY_; }

  int readPixel(int x, int y) const { return model_.readPixel(x, y); }
  std::uint8_t readPlaneByte(int plane, int offset) const {
    return model_.readPlaneByte(plane, offset);
  }
  std::uint8_t readPlaneByte(int offset) const { return model_.readPlaneByte(offset); }

  ScreenModel& model() { return model_; }
  const ScreenModel& model() const { return model_; }
  const Font8x8& font() const { return font_; }

 private:
  // Pixel rows of one text cell: 8 in the 43-row grid, 14 in the 25-row grid.
  int cellHeight() const { return rows_ == 43 ? 8 : 14; }
  void printGraphics(std::string_view text);
  void newLine();
  void putGlyph(std::uint8_t code);
  void printControl(std::uint8_t code);
  void scrollViewport();
  // Every pixel row of text rows top … bottom to colour 0.
  void clearRows(int top, int bottom);
  // Draws a line whose end points are already integers; `k` carries the style
  // position from one line into the next (drawBox).
  void plotLine(int x1, int y1, int x2, int y2, int colour, std::uint16_t style, unsigned& k);

  Trap& trap_;
  VideoBackend& video_;
  Speaker& speaker_;
  const Font8x8& font_;
  std::ostream& textOut_;
  ScreenModel model_;
  bool graphics_ = false;
  int rows_ = 25;
  int top_ = 1;
  int bottom_ = 25;
  int row_ = 1;
  int column_ = 1;
  int textColour_ = 7;
  int penX_ = 0;
  int penY_ = 0;
};

}  // namespace fenk::platform
