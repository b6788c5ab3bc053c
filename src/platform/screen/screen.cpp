// SPDX-License-Identifier: GPL-3.0-or-later
// Screen services over the shared screen model: the graphics mode and its pages,
// the text grid with cursor, viewport, scrolling and control codes, digit fields,
// lines with styles, boxes, and the 80 × 25 text mode that follows closeGraphics,
// whose output goes to the text stream (standard output in a run).
//
// Every operation that changes the drawing page tells the model once, when it is
// done, so that a window shows the change; single pixels are never reported.
#include "platform/screen/screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <utility>

#include "platform/speaker.h"
#include "platform/trap.h"
#include "platform/video_backend.h"
#include "state/number_text.h"

namespace fenk::platform {

namespace {

// A glyph row byte spread over eight pixel bytes, leftmost pixel first in memory:
// 0xFF where the bit is set, 0x00 elsewhere. ANDed with the colour in every byte it
// gives the cell's pixel row.
constexpr std::array<std::uint64_t, 256> makeRowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    std::uint64_t m = 0;
    for (unsigned i = 0; i < 8; ++i)
      if (bits & (0x80u >> i)) m |= std::uint64_t{0xFF} << (8 * i);
    masks[bits] = m;
  }
  return masks;
}
constexpr std::array<std::uint64_t, 256> kRowMasks = makeRowMasks();

// A program coordinate: nearest integer, halves to even, held to the 16-bit range.
int coordinate(double v) {
  return state::roundHalfEven<std::int16_t>(v);
}

bool isControlCode(std::uint8_t c) {
  return c == 7 || (c >= 9 && c <= 13) || (c >= 28 && c <= 31);
}

}  // namespace

Screen::Screen(Trap& trap, VideoBackend& video, Speaker& speaker, const Font8x8& font,
               std::ostream& textOut)
    : trap_(trap), video_(video), speaker_(speaker), font_(font), textOut_(textOut) {}

void Screen::openGraphics() {
  if (!video_.openGraphics()) {
    trap_.fail(err::kBadArgument);
    return;
  }
  graphics_ = true;
  std::memset(model_.pageData(0), 0, kPagePixels);
  std::memset(model_.pageData(1), 0, kPagePixels);
  model_.setPages(0, 0);
  model_.markDrawn();
  setTextGrid(25);
  penX_ = 0;
  penY_ = 0;
}

void Screen::closeGraphics() {
  if (graphics_) video_.closeGraphics();
  graphics_ = false;
  model_.setPages(0, 0);
  setTextGrid(25);
}

void Screen::setTextGrid(int rows) {
  rows_ = rows == 43 ? 43 : 25;
  top_ = 1;
  bottom_ = rows_;
  row_ = 1;
  column_ = 1;
}

void Screen::clearScreen() {
  if (graphics_) model_.clearDrawPage();
  row_ = 1;
  column_ = 1;
}

void Screen::setTextViewport(int top, int bottom) {
  top_ = std::clamp(top, 1, rows_);
  bottom_ = std::clamp(bottom, top_, rows_);
  row_ = top_;
  column_ = 1;
}

void Screen::resetTextViewport() {
  setTextViewport(1, rows_);
}

void Screen::clearTextViewport() {
  if (graphics_) {
    clearRows(top_, bottom_);
    model_.markDrawn();
  }
  row_ = top_;
  column_ = 1;
}

void Screen::moveCursor(int row, int column) {
  if (row < top_ || row > bottom_ || column < 1 || column > kTextColumns) {
    trap_.fail(err::kBadArgument, {"moving the text cursor",
                                   {},
                                   0,
                                   "row " + std::to_string(row) + ", column " +
                                       std::to_string(column) + " is outside the text grid"});
    return;
  }
  row_ = row;
  column_ = column;
}

void Screen::printText(std::string_view text) {
  if (!graphics_) {
    textOut_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  printGraphics(text);
  model_.markDrawn();
}

void Screen::printLine(std::string_view text) {
  if (!graphics_) {
    textOut_.write(text.data(), static_cast<std::streamsize>(text.size()));
    textOut_ << '\n';
    textOut_.flush();
    return;
  }
  printGraphics(text);
  newLine();
  model_.markDrawn();
}

void Screen::printFormatted(std::string_view format, double value) {
  printText(state::digitField(format, value));
}

int Screen::cursorRow() {
  if (graphics_ && column_ > kTextColumns) {
    newLine();
    model_.markDrawn();
  }
  return row_;
}

void Screen::printGraphics(std::string_view text) {
  // Room check: a string that does not fit the rest of the row starts on a new one,
  // unless the cursor already stands at the start of a row.
  const std::size_t room =
      column_ > kTextColumns ? 0 : static_cast<std::size_t>(kTextColumns + 1 - column_);
  if (text.size() > room && column_ != 1) newLine();
  for (char ch : text) {
    const auto code = static_cast<std::uint8_t>(ch);
    if (isControlCode(code)) {
      printControl(code);
      continue;
    }
    if (column_ > kTextColumns) newLine();
    putGlyph(code);
    ++column_;
  }
}

void Screen::printControl(std::uint8_t code) {
  switch (code) {
    case 7:
      speaker_.beep();
      break;
    case 9:  // spaces up to the next column 8k + 1, at least one
      do {
        if (column_ > kTextColumns) newLine();
        putGlyph(' ');
        ++column_;
      } while (column_ <= kTextColumns && (column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      newLine();
      break;
    case 11:
      row_ = top_;
      column_ = 1;
      break;
    case 12:
      clearRows(top_, bottom_);
      row_ = top_;
      column_ = 1;
      break;
    // The cursor moves stay inside the viewport and never scroll; a cursor past
    // column 80 counts as standing after column 80.
    case 28:
      if (column_ < kTextColumns) {
        ++column_;
      } else if (row_ < bottom_) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:
      if (column_ > 1) {
        --column_;
      } else if (row_ > top_) {
        --row_;
        column_ = kTextColumns;
      }
      break;
    case 30:
      if (row_ > top_) --row_;
      break;
    case 31:
      if (row_ < bottom_) ++row_;
      break;
    default:
      break;
  }
}

void Screen::newLine() {
  column_ = 1;
  if (row_ >= bottom_) {
    scrollViewport();
    row_ = bottom_;
  } else {
    ++row_;
  }
}

void Screen::putGlyph(std::uint8_t code) {
  const int h = cellHeight();
  std::uint8_t* cell = model_.drawPixels() + (row_ - 1) * h * kScreenWidth + (column_ - 1) * 8;
  const std::uint64_t colour = 0x0101010101010101ull * static_cast<unsigned>(textColour_ & 15);
  const auto& glyph = font_[code];
  for (int y = 0; y < 8; ++y) {
    const std::uint64_t row = kRowMasks[glyph[static_cast<std::size_t>(y)]] & colour;
    std::memcpy(cell + y * kScreenWidth, &row, 8);
  }
  // The 14-row cells of the 25-row grid hold the glyph in their top 8 rows.
  for (int y = 8; y < h; ++y) std::memset(cell + y * kScreenWidth, 0, 8);
}

void Screen::scrollViewport() {
  const int rowBytes = cellHeight() * kScreenWidth;
  std::uint8_t* base = model_.drawPixels() + (top_ - 1) * rowBytes;
  const auto moved = static_cast<std::size_t>((bottom_ - top_) * rowBytes);
  std::memmove(base, base + rowBytes, moved);
  std::memset(base + moved, 0, static_cast<std::size_t>(rowBytes));
}

void Screen::clearRows(int top, int bottom) {
  const int rowBytes = cellHeight() * kScreenWidth;
  std::memset(model_.drawPixels() + (top - 1) * rowBytes, 0,
              static_cast<std::size_t>((bottom - top + 1) * rowBytes));
}

void Screen::setPixel(double x, double y, int colour) {
  const int px = coordinate(x), py = coordinate(y);
  // The pen is set after the pixel, as after every drawing: reaching the page may run
  // a drawing put off for it, which moves the pen itself.
  model_.plot(px, py, colour);
  penX_ = px;
  penY_ = py;
  model_.markDrawn();
}

void Screen::drawLine(double x1, double y1, double x2, double y2, int colour, std::uint16_t style) {
  unsigned k = 0;
  const int ex = coordinate(x2), ey = coordinate(y2);
  plotLine(coordinate(x1), coordinate(y1), ex, ey, colour, style, k);
  penX_ = ex;
  penY_ = ey;
  model_.markDrawn();
}

void Screen::drawLineFromPen(double x2, double y2, int colour, std::uint16_t style) {
  drawLine(penX_, penY_, x2, y2, colour, style);
}

void Screen::drawBox(double x1, double y1, double x2, double y2, int colour, std::uint16_t style) {
  const int ax = coordinate(x1), ay = coordinate(y1), bx = coordinate(x2), by = coordinate(y2);
  unsigned k = 0;
  plotLine(ax, by, bx, by, colour, style, k);
  plotLine(ax, ay, bx, ay, colour, style, k);
  plotLine(bx, ay, bx, by, colour, style, k);
  plotLine(ax, ay, ax, by, colour, style, k);
  penX_ = bx;
  penY_ = by;
  model_.markDrawn();
}

void Screen::fillBox(double x1, double y1, double x2, double y2, int colour) {
  const int ax = coordinate(x1), ay = coordinate(y1), bx = coordinate(x2), by = coordinate(y2);
  const int left = std::max(std::min(ax, bx), 0),
            right = std::min(std::max(ax, bx), kScreenWidth - 1);
  const int top = std::max(std::min(ay, by), 0),
            bottom = std::min(std::max(ay, by), kScreenHeight - 1);
  if (left <= right) {
    std::uint8_t* px = model_.drawPixels();
    for (int y = top; y <= bottom; ++y)
      std::memset(px + y * kScreenWidth + left, colour & 15,
                  static_cast<std::size_t>(right - left + 1));
  }
  penX_ = bx;
  penY_ = by;
  model_.markDrawn();
}

void Screen::plotLine(int x1, int y1, int x2, int y2, int colour, std::uint16_t style,
                      unsigned& k) {
  // Drawn from the end with the smaller x; with equal x from the first point given.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int sy = y2 < y1 ? -1 : 1;
  const int dy = std::abs(y2 - y1);
  const bool xMajor = dx > dy;
  const int longer = xMajor ? dx : dy;
  const int shorter = xMajor ? dy : dx;
  // Unit steps along the longer axis; the shorter one follows the error term. Bit 15
  // of the style, rotated left by the pixel's position k, decides each pixel.
  const int longDx = xMajor ? 1 : 0, longDy = xMajor ? 0 : sy;
  const int shortDx = xMajor ? 0 : 1, shortDy = xMajor ? sy : 0;
  const int grow = 4 * shorter, shrink = 4 * (shorter - longer);
  int e = 4 * shorter - longer;
  const auto c = static_cast<std::uint8_t>(colour & 15);
  std::uint8_t* const page = model_.drawPixels();
  int x = x1, y = y1;
  for (int i = 0; i <= longer; ++i, ++k) {
    if (((style >> (15 - (k & 15))) & 1) && static_cast<unsigned>(x) < kScreenWidth &&
        static_cast<unsigned>(y) < kScreenHeight)
      page[y * kScreenWidth + x] = c;
    x += longDx;
    y += longDy;
    if (e >= 0) {
      x += shortDx;
      y += shortDy;
      e += shrink;
    } else {
      e += grow;
    }
  }
}

}  // namespace fenk::platform
