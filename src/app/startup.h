// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down: the whole run from the creation of the sample buffers to
// the closing message on the text screen.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::app {

// The whole run; returns the process's exit status: 0 after Q, 1 when the graphics
// screen cannot be opened.
int runProgram(state::ScopeState& s, platform::Platform& io);
// Enters the graphics mode under the silent start-up trap and clears both pages;
// false (after the failure message on the text screen) when it cannot.
bool openGraphicsScreen(state::ScopeState& s, platform::Platform& io);
// The seven colour roles from the command line: "M" alone selects monochrome.
void chooseColours(state::ScopeState& s, const platform::Platform& io);

}  // namespace fenk::app
