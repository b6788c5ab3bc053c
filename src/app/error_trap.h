// SPDX-License-Identifier: GPL-3.0-or-later
// The error trap: where every failing file, printer, memory and screen operation
// ends up. The main trap beeps, shows "ERROR - text. Press any key..." on the
// message line, waits for a key, clears the line and sets errorFlag; the start-up
// trap only sets errorFlag. Either way the failing operation then returns to its
// caller, which carries on with its next step.
#pragma once

#include <string>

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::app {

// The text shown for an error number: the table's text, or "#" and numberText.
std::string errorText(int errorNumber);

void errorTrap(state::ScopeState& s, platform::Platform& io, int errorNumber);
void startupTrap(state::ScopeState& s, int errorNumber);

// Make the trap the handler of every later platform failure.
void installErrorTrap(state::ScopeState& s, platform::Platform& io);
void installStartupTrap(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::app
