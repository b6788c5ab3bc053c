// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file GORVFENK.CFG: settings that survive between runs, and the
// parallel port's data and control bytes recorded at start and put back at the end.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::files {

// Applies the start values, reads the file when it exists, copies `current` into both
// channel records and records the port's data and control registers.
void loadConfiguration(state::ScopeState& s, platform::Platform& io);
// Writes the file and puts the recorded port registers back.
void saveConfiguration(state::ScopeState& s, platform::Platform& io);
// Writes the file alone (a staged save: a failure keeps the old file); false when it
// could not even be created.
bool writeConfiguration(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::files
