// The status panel. (Stand-in until the instrument screen lands.)
#include "console/status_panel.h"

namespace fenk::console {

void drawStatusPanel(app::ScopeState&, platform::Platform&) {}
void drawTimeLabels(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::console
