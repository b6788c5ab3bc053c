// The one-key command loop: draws the screen and runs commands until Q.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::app {

void commandLoop(ScopeState& s, platform::Platform& io);

}  // namespace fenk::app
