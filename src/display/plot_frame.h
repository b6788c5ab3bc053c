// SPDX-License-Identifier: GPL-3.0-or-later
// The plot area inside the plot frame: clearing it, the dotted graticule, and the
// window-position bar in the strip under the plot, which shows the part of the
// sample buffer that the window covers.
#pragma once

#include "display/plot_geometry.h"
#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::display {

// Clears the plot, draws the graticule when graticuleOn and the traces of the active
// channel (or both), on the drawing page; the page settings are left as they are.
void redrawPlot(state::ScopeState& s, platform::Platform& io);
// The 18 dotted division lines in gridColour, on the drawing page.
void drawGraticule(state::ScopeState& s, platform::Platform& io);
// The window bar's outline and its fill for windowStart and windowSamples over
// current.bufferLast, on both pages; page 0 is drawing and shown page afterwards.
// Whatever the three values hold, nothing is drawn outside that strip.
void drawWindowBar(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::display
