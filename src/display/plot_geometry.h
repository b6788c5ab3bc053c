// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's geometry, for everything that draws in it or lays a window of samples
// across it. In screen pixels, both ends included:
//
//   plot area          x 1 … 500, y 1 … 256, inside the frame (0,0)–(501,257)
//   window bar strip   outline (0,260)–(501,270), inner strip x 1 … 500, y 262 … 268
//
// A sample value v (0 … 255) is drawn at row kPlotBottom − v: 0 on the bottom row, 255
// on the top one. The plot's columns also set the steps of the window: a window of
// fewer than kPlotColumns samples joins every sample and narrows or widens by 50, a
// wider one shows one column per group of samples and changes by kPlotColumns. (The
// frame itself is drawn with the screen layout, console/screen_layout.)
#pragma once

namespace fenk::display {

inline constexpr int kPlotLeft = 1;
inline constexpr int kPlotRight = 500;
inline constexpr int kPlotTop = 1;
inline constexpr int kPlotBottom = 256;  // the row of sample value 0
inline constexpr int kPlotColumns = kPlotRight - kPlotLeft + 1;

// The window bar: its outline and the strip inside it, across the plot's columns.
inline constexpr int kBarOutlineLeft = kPlotLeft - 1;
inline constexpr int kBarOutlineRight = kPlotRight + 1;
inline constexpr int kBarOutlineTop = 260;
inline constexpr int kBarOutlineBottom = 270;
inline constexpr int kBarTop = 262;
inline constexpr int kBarBottom = 268;

}  // namespace fenk::display
