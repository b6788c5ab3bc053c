// SPDX-License-Identifier: GPL-3.0-or-later
// The plot area inside the plot frame: clearing it, the dotted graticule, and the
// window-position bar in the strip under the plot, which shows the part of the
// sample buffer that the window covers.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::display {

// Plot area x 1 … 500, y 1 … 256 (inside the frame (0,0)–(501,257)).
inline constexpr int kPlotLeft = 1;
inline constexpr int kPlotRight = 500;
inline constexpr int kPlotTop = 1;
inline constexpr int kPlotBottom = 256;

// Clears the plot, draws the graticule when graticuleOn and the traces of the active
// channel (or both), on the drawing page; the page settings are left as they are.
void redrawPlot(state::ScopeState& s, platform::Platform& io);
// The 18 dotted division lines in gridColour, on the drawing page.
void drawGraticule(state::ScopeState& s, platform::Platform& io);
// The outline (0,260)–(501,270) and the bar for windowStart and windowSamples over
// current.bufferLast, on both pages; page 0 is drawing and shown page afterwards.
// Whatever the three values hold, nothing is drawn outside that strip.
void drawWindowBar(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::display
