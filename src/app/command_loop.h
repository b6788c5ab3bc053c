// SPDX-License-Identifier: GPL-3.0-or-later
// The one-key command loop: draws the screen, then reads one key at a time and runs
// the command bound to it until Q (or a quit request from the window or a signal).
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::app {

void commandLoop(state::ScopeState& s, platform::Platform& io);

// The clamps of the window against current.bufferLast before each key, in their order:
// the start against the size as it stands, then the start against 0, then the size
// (500 when it exceeds the buffer or is below 50). The start is checked with the size
// as it stood, so a size below 50 (which no key produces) can leave a start that the
// reset size of 500 carries past bufferLast; every other window ends up inside.
void clampWindow(state::ScopeState& s);

}  // namespace fenk::app
