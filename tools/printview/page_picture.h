// SPDX-License-Identifier: GPL-3.0-or-later
// A printed page as a picture to show: upright, the dumped screen the right way up, or
// as printed, the paper as it leaves the printer. fenk's dumps turn the screen a
// quarter turn clockwise (its left edge at the top of the paper, its top row at the
// right), so the upright picture is the paper turned a quarter turn anticlockwise:
//
//   upright (x, y)  =  paper (paperWidth − 1 − y, x)
//
// The picture keeps one cell per printer dot, with the printer's resolution across and
// down: a LaserJet page has square dots at its raster resolution; an Epson page has 120
// dots per inch along the print head's travel and 72 (one per pin) the other way, so
// upright it is 72 across and 120 down.
#pragma once

#include "printview/job_decoder.h"

namespace fenk::printview {

enum class Orientation { upright, asPrinted };

class PagePicture {
 public:
  // `page` must outlive the picture.
  PagePicture(const PrintedPage& page, Orientation orientation);

  int width() const { return width_; }    // dots across
  int height() const { return height_; }  // dots down
  int dpiX() const { return dpiX_; }      // dots per inch across
  int dpiY() const { return dpiY_; }      // dots per inch down
  bool ink(int x, int y) const {
    return upright_ ? page_.dot(page_.width - 1 - y, x) : page_.dot(x, y);
  }

 private:
  const PrintedPage& page_;
  bool upright_;
  int width_, height_, dpiX_, dpiY_;
};

// How a picture becomes square pixels without losing or smearing a dot: every dot
// becomes a block of scaleX × scaleY pixels at `dpi`, the least common multiple of the
// two resolutions (a LaserJet page stays one pixel per dot; an Epson page is 360 dots
// per inch, upright a dot becomes 5 × 3 pixels).
struct SquarePixels {
  int scaleX = 1;
  int scaleY = 1;
  int dpi = 0;
};
SquarePixels squarePixels(const PagePicture& picture);

}  // namespace fenk::printview
