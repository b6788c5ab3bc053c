// The traces: a polyline through the window's samples, or for windows wider than the
// plot a min/max envelope, for one channel or both.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::display {

void drawTraces(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::display
