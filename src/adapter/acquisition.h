// The acquisition sequences: one shot, update mode, retrieval and data logging.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::adapter {

void runAcquisition(app::ScopeState& s, platform::Platform& io, bool oneShot);
void retrieveData(app::ScopeState& s, platform::Platform& io);
void runDataLogging(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::adapter
