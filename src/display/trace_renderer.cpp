// The trace renderer. (Stand-in until the plot lands.)
#include "display/trace_renderer.h"

namespace fenk::display {

void drawTraces(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::display
