// SPDX-License-Identifier: GPL-3.0-or-later
// Picture placement and nearest-neighbour scaling into the window's pixels.
#include "platform/sdl/picture_scaling.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/screen/screen_model.h"

namespace fenk::platform {

// Works out where the picture sits in the window and paints page pixels there. pictureRect picks
// size and offset, and drawRows turns each destination row and column back into a page row and
// column by rounded-down division. Full and partial redraws both go through drawRows, so they give
// the same pixels. destinationRows inverts drawRows' row formula, so the two must change together.
int pictureHeightAtScale1(bool fourByThree) {
  return fourByThree ? 480 : kScreenHeight;
}

int largestScale(int w, int h, bool fourByThree) {
  // Integer division gives 0 for an area smaller than the picture, hence the floor of 1. For 1920
  // × 1080 this is min(3, 3) = 3, or min(3, 2) = 2 at 4:3.
  return std::max(1, std::min(w / kScreenWidth, h / pictureHeightAtScale1(fourByThree)));
}

int defaultWindowScale(int w, int h, bool fourByThree) {
  return largestScale(w, h - kTitleBarAllowance_px, fourByThree);
}

PictureRect pictureRect(int w, int h, bool fourByThree) {
  const int baseH = pictureHeightAtScale1(fourByThree);
  PictureRect r;
  if (w >= kScreenWidth && h >= baseH) {
    const int k = largestScale(w, h, fourByThree);
    r.w = kScreenWidth * k;
    r.h = baseH * k;
  } else if (static_cast<long>(w) * baseH <= static_cast<long>(h) * kScreenWidth) {
    // The width is the tighter limit; the test cross-multiplies to avoid fractions. A 320 × 400
    // window gives 320 × 175 in the picture's own shape.
    r.w = std::max(w, 1);
    r.h = std::max(1, static_cast<int>(static_cast<long>(w) * baseH / kScreenWidth));
  } else {
    r.h = std::max(h, 1);
    r.w = std::max(1, static_cast<int>(static_cast<long>(h) * kScreenWidth / baseH));
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

namespace {

// drawPicture for the destination rows yBegin … yEnd − 1.
void drawRows(const std::uint8_t* page, const std::array<std::uint32_t, 16>& palette,
              std::uint32_t* dst, int pitch, int dstW, const PictureRect& rect,
              std::uint32_t border, int yBegin, int yEnd) {
  // Source column of every destination column of the picture, computed once per call.
  std::vector<int> srcX(static_cast<std::size_t>(std::max(rect.w, 0)));
  for (int dx = 0; dx < rect.w; ++dx)
    srcX[static_cast<std::size_t>(dx)] =
        static_cast<int>(static_cast<long>(dx) * kScreenWidth / rect.w);

  // No page row is -1, so the first picture row is always scaled, never copied.
  int lastSrcY = -1;
  const std::uint32_t* lastRow = nullptr;
  for (int y = yBegin; y < yEnd; ++y) {
    std::uint32_t* row = dst + static_cast<std::ptrdiff_t>(y) * pitch;
    const int py = y - rect.y;
    if (py < 0 || py >= rect.h) {
      std::fill(row, row + dstW, border);
      continue;
    }
    const int srcY = static_cast<int>(static_cast<long>(py) * kScreenHeight / rect.h);
    // Clamped so that a rect reaching past the window's sides writes nothing outside the row.
    const int x0 = std::clamp(rect.x, 0, dstW);
    const int x1 = std::clamp(rect.x + rect.w, 0, dstW);
    std::fill(row, row + x0, border);
    std::fill(row + x1, row + dstW, border);
    // Enlarged, neighbouring rows often show the same page row; copying the finished one saves the
    // palette lookups.
    if (srcY == lastSrcY && lastRow) {
      std::memcpy(row + x0, lastRow + x0, static_cast<std::size_t>(x1 - x0) * sizeof *row);
    } else {
      const std::uint8_t* src = page + srcY * kScreenWidth;
      for (int x = x0; x < x1; ++x)
        row[x] = palette[src[srcX[static_cast<std::size_t>(x - rect.x)]] & 15];
    }
    lastSrcY = srcY;
    lastRow = row;
  }
}

}  // namespace

void drawPicture(const std::uint8_t* page, const std::array<std::uint32_t, 16>& palette,
                 std::uint32_t* dst, int pitch, int dstW, int dstH, const PictureRect& rect,
                 std::uint32_t border) {
  drawRows(page, palette, dst, pitch, dstW, rect, border, 0, dstH);
}

RowBand destinationRows(const PictureRect& rect, int firstRow, int lastRow) {
  // Destination row y (py = y − rect.y) shows page row py × 350 / rect.h, rounded down.
  const long h = rect.h;
  // Rounds up, to the first py whose rounded-down page row reaches firstRow. With rect.h = 480,
  // page row 1 gives first 2 and end 3, while row 0 covers 0 and 1. When shrunk, a skipped page
  // row gives an empty band.
  const long first = (firstRow * h + kScreenHeight - 1) / kScreenHeight;
  const long end = ((lastRow + 1) * h + kScreenHeight - 1) / kScreenHeight;
  return {rect.y + static_cast<int>(first), rect.y + static_cast<int>(end)};
}

RowBand drawPictureRows(const std::uint8_t* page, const std::array<std::uint32_t, 16>& palette,
                        std::uint32_t* dst, int pitch, int dstW, int dstH, const PictureRect& rect,
                        std::uint32_t border, int firstRow, int lastRow) {
  RowBand band = destinationRows(rect, firstRow, lastRow);
  band.first = std::clamp(band.first, 0, dstH);
  // Clamping from band.first keeps the end from falling before the start, so a band outside the
  // window comes back empty.
  band.end = std::clamp(band.end, band.first, dstH);
  drawRows(page, palette, dst, pitch, dstW, rect, border, band.first, band.end);
  return band;
}

}  // namespace fenk::platform
