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
// x 250, then the horizontal lines top to bottom with the coarser centre line at y 128.
constexpr GridLine kGridLines[18] = {
    {50, 1, 50, 256, 0xAAAA},   {100, 1, 100, 256, 0xAAAA}, {150, 1, 150, 256, 0xAAAA},
    {200, 1, 200, 256, 0xAAAA}, {250, 1, 250, 256, 0x3333}, {300, 1, 300, 256, 0xAAAA},
    {350, 1, 350, 256, 0xAAAA}, {400, 1, 400, 256, 0xAAAA}, {450, 1, 450, 256, 0xAAAA},
    {1, 26, 500, 26, 0x5555},   {1, 51, 500, 51, 0x5555},   {1, 77, 500, 77, 0x5555},
    {1, 102, 500, 102, 0x5555}, {1, 128, 500, 128, 0xCCCC}, {1, 153, 500, 153, 0x5555},
    {1, 179, 500, 179, 0x5555}, {1, 204, 500, 204, 0x5555}, {1, 230, 500, 230, 0x5555},
};

constexpr double kBarWidth = 500.0;

// The window bar's fill: the columns from … to (either order), and whether there is one.
struct BarColumns {
  int from;
  int to;
  bool drawn;
};

// The fill of the window bar for windowStart and windowSamples over current.bufferLast.
BarColumns windowBarColumns(const state::ScopeState& s) {
  const double last = s.current.bufferLast;
  int length = roundPinned(kBarWidth * s.windowSamples / last);
  int start = roundPinned(kBarWidth * s.windowStart / last + 2.0);
  if (start > 500) start = 500;
  if (500 - start < length) length = 500 - start;
  // A bar of length L covers start … start + L − 2; for L of 0 or 1 the ends come
  // in the other order, which fillBox accepts.
  BarColumns bar{start, start + length - 2, true};
  // For every window the command loop lets through, the bar lies in 1 … 500 already;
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
    io.screen.drawBox(0, 260, 501, 270, s.colours.alertColour);
    io.screen.fillBox(1, 262, 500, 268, 0);
    if (bar.drawn) io.screen.fillBox(bar.from, 262, bar.to, 268, s.colours.keyColour);
  }
  io.screen.setScreenPages(0, 0);
}

}  // namespace fenk::display
