// The status panel (settings of both channels, flags, port) and the time labels.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::console {

void drawStatusPanel(app::ScopeState& s, platform::Platform& io);
void drawTimeLabels(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::console
