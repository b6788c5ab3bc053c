// The plot area: clearing it, the graticule, and the window-position bar.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::display {

// Clears the plot, draws the graticule when graticuleOn and the traces, on the
// drawing page; the page settings are left as they are.
void redrawPlot(app::ScopeState& s, platform::Platform& io);
void drawGraticule(app::ScopeState& s, platform::Platform& io);
void drawWindowBar(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::display
