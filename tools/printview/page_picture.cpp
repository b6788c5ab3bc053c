// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a printed page upright and finding its square pixels.
#include "printview/page_picture.h"

#include <numeric>

namespace fenk::printview {

namespace {

constexpr int kEscpDotsPerInchAcross = 120;  // ESC "L" double density
constexpr int kEscpDotsPerInchDown = 72;     // pins 1/72 inch apart

}  // namespace

PagePicture::PagePicture(const PrintedPage& page, Orientation orientation)
    : page_(page), upright_(orientation == Orientation::upright) {
  int across = kEscpDotsPerInchAcross;
  int down = kEscpDotsPerInchDown;
  if (page.pcl) across = down = page.pclDpi > 0 ? page.pclDpi : 75;
  width_ = upright_ ? page.height : page.width;
  height_ = upright_ ? page.width : page.height;
  dpiX_ = upright_ ? down : across;
  dpiY_ = upright_ ? across : down;
}

SquarePixels squarePixels(const PagePicture& picture) {
  SquarePixels square;
  square.dpi = std::lcm(picture.dpiX(), picture.dpiY());
  square.scaleX = square.dpi / picture.dpiX();
  square.scaleY = square.dpi / picture.dpiY();
  return square;
}

}  // namespace fenk::printview
