// The fixed screen. (Stand-in until the instrument screen lands.)
#include "console/screen_layout.h"

namespace fenk::console {

void drawScreenFrame(app::ScopeState&, platform::Platform&) {}
void drawMenuPanel(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::console
