// SPDX-License-Identifier: GPL-3.0-or-later
// The window's scaling rule: the scale a window opens at, and how the 640 × 350 picture
// is placed and scaled in a window of any size: sharp pixels by a whole scale factor,
// centred with black bars around (letterboxing), in its own shape or stretched to the
// 4:3 shape it had on an EGA monitor. fenk(1) tells users the same rule (FENK_SCALE,
// FENK_ASPECT).
#pragma once

#include <array>
#include <cstdint>

namespace fenk::platform {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PictureRect&) const = default;
};

// The picture's shape: 640 × 350, or 640 × 480 when stretched to 4:3 (rows doubled or
// tripled unevenly, by nearest neighbour).
int pictureHeightAtScale1(bool fourByThree);

// The largest whole scale at which the picture fits an area of w × h (at least 1).
int largestScale(int w, int h, bool fourByThree);

// Room the window leaves above it for the title bar a window manager puts there (the
// frame is known only once the window is shown, after its size is chosen).
inline constexpr int kTitleBarAllowance_px = 32;
// The scale a window opens at unless one is asked for: the largest at which the picture
// and a title bar fit the part of the desktop that panels leave free, w × h; 1 when that
// is not known (0 × 0). A scale that is asked for is kept even when it does not fit.
int defaultWindowScale(int w, int h, bool fourByThree);

// Where the picture goes in a window of w × h: the largest whole scale that fits,
// centred; in a window smaller than scale 1, the largest size of the same shape.
PictureRect pictureRect(int w, int h, bool fourByThree);

// Draws a page (640 × 350 colour numbers) into 32-bit pixels of dstW × dstH (pitch in
// pixels), scaled into `rect` by nearest neighbour, colours taken from `palette`; every
// pixel outside `rect` becomes `border`.
void drawPicture(const std::uint8_t* page, const std::array<std::uint32_t, 16>& palette,
                 std::uint32_t* dst, int pitch, int dstW, int dstH, const PictureRect& rect,
                 std::uint32_t border);

// The destination rows, [first, end), that show page rows firstRow … lastRow in `rect`.
struct RowBand {
  int first = 0, end = 0;
};
RowBand destinationRows(const PictureRect& rect, int firstRow, int lastRow);

// Redraws only the destination rows that show page rows firstRow … lastRow, exactly as
// drawPicture draws them (the border beside the picture included); returns those rows.
RowBand drawPictureRows(const std::uint8_t* page, const std::array<std::uint32_t, 16>& palette,
                        std::uint32_t* dst, int pitch, int dstW, int dstH, const PictureRect& rect,
                        std::uint32_t border, int firstRow, int lastRow);

}  // namespace fenk::platform
