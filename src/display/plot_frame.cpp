// The plot area. (Stand-in until the plot lands.)
#include "display/plot_frame.h"

namespace fenk::display {

void redrawPlot(app::ScopeState&, platform::Platform&) {}
void drawGraticule(app::ScopeState&, platform::Platform&) {}
void drawWindowBar(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::display
