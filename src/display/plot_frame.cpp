// SPDX-License-Identifier: GPL-3.0-or-later
// The plot area, its graticule and the window-position bar.
#include "display/plot_frame.h"

#include <algorithm>
#include <cstdint>

#include "display/trace_renderer.h"
#include "state/number_text.h"

namespace fenk::display {

namespace {

// x to the nearest integer, an exact half to the even one. Values far outside the
// screen are pinned first; NaN (from a zero buffer index in a hand-made state) gives 0.
int roundPinned(double x) {
  return state::roundHalfEven(std::clamp(x, -1.0e6, 1.0e6));
}

struct GridLine {
  int x1, y1, x2, y2;
  std::uint16_t style;
};

// In drawing order: the vertical lines left to right with the coarser centre line at
// x 250, then the horizontal lines top to bottom with the coarser centre line at y 128,
// each across the whole plot (kT … kB, kL … kR).
constexpr int kT = kPlotTop, kB = kPlotBottom, kL = kPlotLeft, kR = kPlotRight;
constexpr GridLine kGridLines[18] = {
    {50, kT, 50, kB, 0xAAAA},   {100, kT, 100, kB, 0xAAAA}, {150, kT, 150, kB, 0xAAAA},
    {200, kT, 200, kB, 0xAAAA}, {250, kT, 250, kB, 0x3333}, {300, kT, 300, kB, 0xAAAA},
    {350, kT, 350, kB, 0xAAAA}, {400, kT, 400, kB, 0xAAAA}, {450, kT, 450, kB, 0xAAAA},
    {kL, 26, kR, 26, 0x5555},   {kL, 51, kR, 51, 0x5555},   {kL, 77, kR, 77, 0x5555},
    {kL, 102, kR, 102, 0x5555}, {kL, 128, kR, 128, 0xCCCC}, {kL, 153, kR, 153, 0x5555},
    {kL, 179, kR, 179, 0x5555}, {kL, 204, kR, 204, 0x5555}, {kL, 230, kR, 230, 0x5555},
};

// The window bar's fill: the columns from … to (either order), and whether there is one.
struct BarColumns {
  int from;
  int to;
  bool drawn;
};

// The fill of the window bar for windowStart and windowSamples over current.bufferLast.
BarColumns windowBarColumns(const state::ScopeState& s) {
  const double last = s.current.bufferLast;
  int length = roundPinned(double{kPlotColumns} * s.windowSamples / last);
  int start = roundPinned(double{kPlotColumns} * s.windowStart / last + 2.0);
  if (start > kPlotRight) start = kPlotRight;
  if (kPlotRight - start < length) length = kPlotRight - start;
  // A bar of length L covers start … start + L − 2; for L of 0 or 1 the ends come
  // in the other order, which fillBox accepts.
  BarColumns bar{start, start + length - 2, true};
  // For every window the command loop lets through, the bar lies in the strip already;
  // only a hand-made state could reach beyond, and it must not paint over the outline.
  if (std::max(bar.from, bar.to) < kPlotLeft || std::min(bar.from, bar.to) > kPlotRight)
    bar.drawn = false;
  bar.from = std::clamp(bar.from, kPlotLeft, kPlotRight);
  bar.to = std::clamp(bar.to, kPlotLeft, kPlotRight);
  return bar;
}

}  // namespace

void redrawPlot(state::ScopeState& s, platform::Platform& io) {
  io.screen.fillBox(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, 0);
  if (s.graticuleOn != 0) drawGraticule(s, io);
  drawTraces(s, io, s.activeChannel);
}

void drawGraticule(state::ScopeState& s, platform::Platform& io) {
  for (const GridLine& g : kGridLines)
    io.screen.drawLine(g.x1, g.y1, g.x2, g.y2, s.colours.gridColour, g.style);
}

void drawWindowBar(state::ScopeState& s, platform::Platform& io) {
  const BarColumns bar = windowBarColumns(s);
  for (int page = 0; page < 2; ++page) {
    io.screen.setScreenPages(page, 0);
    io.screen.drawBox(kBarOutlineLeft, kBarOutlineTop, kBarOutlineRight, kBarOutlineBottom,
                      s.colours.alertColour);
    io.screen.fillBox(kPlotLeft, kBarTop, kPlotRight, kBarBottom, 0);
    if (bar.drawn) io.screen.fillBox(bar.from, kBarTop, bar.to, kBarBottom, s.colours.keyColour);
  }
  io.screen.setScreenPages(0, 0);
}

}  // namespace fenk::display
