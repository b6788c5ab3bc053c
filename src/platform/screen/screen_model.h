// SPDX-License-Identifier: GPL-3.0-or-later
// ScreenModel: the EGA picture the program draws on, shared by every backend. Two
// pages of 640 × 350 colour numbers (one byte per pixel), the drawing and the shown
// page, the 80-column text grid with cursor, colour and viewport, and the pen point.
// Reads of a pixel or of a plane byte are inline and cheap: the printer dumps call
// them once per pixel.
//
// A page's drawing can be put off until the page is used (deferDrawing): every
// access to a page's pixels below, a read or a draw, first runs the drawing put off
// for that page, so whatever is presented, shot, printed or read holds exactly the
// pixels it would have held had the drawing been done at once.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace fenk::platform {

// readPlaneByte reads eight pixels as one word.
static_assert(std::endian::native == std::endian::little,
              "the plane view assumes a little-endian host");

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kPagePixels = kScreenWidth * kScreenHeight;
inline constexpr int kPlaneBytesPerRow = kScreenWidth / 8;  // 80
inline constexpr int kTextColumns = 80;

// 256 glyphs of 8 rows each; bit 7 of a row byte is the leftmost pixel.
using Font8x8 = std::array<std::array<std::uint8_t, 8>, 256>;

class ScreenModel {
 public:
  ScreenModel();

  // Pixel rows of a page, for presenting and for tests. page is 0 or 1.
  const std::uint8_t* pageData(int page) const {
    drawDeferred(page);
    return pixels_.data() + (page & 1) * kPagePixels;
  }
  std::uint8_t* pageData(int page) {
    drawDeferred(page);
    return pixels_.data() + (page & 1) * kPagePixels;
  }

  // Puts off a drawing of `page` (0 or 1) until the page's pixels are next used, in
  // place of one put off before for that page. `draw` makes `page` the drawing page
  // itself and restores the page settings; it runs once, and must not depend on
  // anything that changes before it runs.
  void deferDrawing(int page, std::function<void()> draw);
  // Runs the drawing put off for `page`, if there is one.
  void drawDeferred(int page) const {
    if (deferred_[slot(page)]) runDeferred(page);
  }
  // Runs the drawings put off for both pages.
  void drawDeferred() const {
    drawDeferred(0);
    drawDeferred(1);
  }

  int drawPage() const { return drawPage_; }
  int shownPage() const { return shownPage_; }
  // Counts every change that can alter what the shown page looks like; the window
  // backend presents only when it moved.
  std::uint64_t shownVersion() const { return shownVersion_; }
  void setPages(int drawPage, int shownPage);
  void markDrawn() {
    if (drawPage_ == shownPage_) ++shownVersion_;
  }

  // Colour 0 … 15 at (x, y) of the drawing page; −1 off the screen.
  int readPixel(int x, int y) const {
    if (static_cast<unsigned>(x) >= kScreenWidth || static_cast<unsigned>(y) >= kScreenHeight)
      return -1;
    drawDeferred(drawPage_);
    return draw_[y * kScreenWidth + x];
  }
  // Byte `offset` of bit plane `plane` of page 0 (eight pixels, bit 7 leftmost).
  std::uint8_t readPlaneByte(int plane, int offset) const {
    if (static_cast<unsigned>(offset) >= kPagePixels / 8) return 0;
    drawDeferred(0);
    // The eight pixels as one little-endian word, leftmost pixel in the low byte; the
    // plane's bit of each is kept and the multiply gathers them into the top byte,
    // leftmost pixel in bit 7.
    std::uint64_t word;
    std::memcpy(&word, pixels_.data() + offset * 8, 8);
    word = (word >> (plane & 3)) & 0x0101010101010101ull;
    return static_cast<std::uint8_t>((word * 0x8040201008040201ull) >> 56);
  }
  // The plane chosen through the graphics controller's read map select (ega_display.h).
  std::uint8_t readPlaneByte(int offset) const { return readPlaneByte(readMapSelect_, offset); }
  // Writes to the graphics controller's index and data ports.
  void graphicsControllerOut(int port, std::uint8_t value);
  int readMapSelect() const { return readMapSelect_; }

  // Raw drawing on the drawing page; off-screen pixels are ignored.
  void plot(int x, int y, int colour) {
    drawDeferred(drawPage_);
    if (static_cast<unsigned>(x) < kScreenWidth && static_cast<unsigned>(y) < kScreenHeight)
      draw_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour & 15);
  }
  void clearDrawPage() {
    std::memset(drawPixels(), 0, kPagePixels);
    markDrawn();
  }
  // The drawing page's pixels, row by row.
  std::uint8_t* drawPixels() {
    drawDeferred(drawPage_);
    return draw_;
  }

 private:
  std::vector<std::uint8_t> pixels_;  // page 0, then page 1
  std::uint8_t* draw_;
  int drawPage_ = 0;
  int shownPage_ = 0;
  int gcIndex_ = 0;
  int readMapSelect_ = 0;
  std::uint64_t shownVersion_ = 0;
  // Running a deferred drawing leaves the page's picture as it was meant to be, so
  // reads through a const model run it too.
  void runDeferred(int page) const;
  static std::size_t slot(int page) { return static_cast<std::size_t>(page & 1); }
  mutable std::array<std::function<void()>, 2> deferred_;
};

}  // namespace fenk::platform
