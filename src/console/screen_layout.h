// The fixed screen: banner, frames of the plot and status panels, and the menu panel,
// each drawn on both pages.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::console {

void drawScreenFrame(app::ScopeState& s, platform::Platform& io);
void drawMenuPanel(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::console
