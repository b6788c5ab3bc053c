// The adapter's control lines on the parallel port at portBase.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::adapter {

// Drives the control and data lines to their idle values.
void setIdleLines(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::adapter
