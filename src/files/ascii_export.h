// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII export of the active channel: NAME.ASC, one sample value per line.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::files {

void exportAscii(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::files
