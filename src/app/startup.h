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

// Writes the configuration file as Q does, while the run goes on: for a run whose screen
// goes away without Q (a browser tab being closed), so that the next run starts with the
// same settings. It reports nothing (a failure leaves the old file) and waits for
// nothing, and it writes nothing while a file is open on the channel, whose operation
// is still under way. Call it while the command loop runs: errorFlag is left as it was,
// and the main error trap is in force again afterwards. True when the file was written.
bool keepSettingsNow(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::app
