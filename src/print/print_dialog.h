// The print dialog: printer type, port and resolution prompts, the page header, and
// the dump of the upper screen.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::print {

void printScreen(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::print
