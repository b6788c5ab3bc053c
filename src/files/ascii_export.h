// ASCII export of the active channel: NAME.ASC, one sample value per line.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::files {

void exportAscii(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::files
