// SPDX-License-Identifier: GPL-3.0-or-later
// The IBM/Epson dump: the upper 280 pixel rows of page 0 as ESC/P 8-pin bit-image
// graphics at 120 dots per inch (ESC "L"), a quarter turn clockwise: one printed line
// per byte column of the display memory, and every screen pixel two graphics columns,
// the first for colour bits 0 or 2, the second for colour bits 1 or 3.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "print/dump_output.h"
#include "state/scope_state.h"

namespace fenk::print {

// Prints through the file channel to portName ("LPT1" … "LPT3"). ESC ends the dump
// after the current line (the closing blank line and the reset still follow); a
// failure is reported by the trap and stops it at the next test, sending nothing
// more. errorFlag is left as the trap left it.
void printEpson(state::ScopeState& s, platform::Platform& io, std::string_view portName);
// The same job sent to `out`.
void printEpson(state::ScopeState& s, platform::Platform& io, DumpOutput& out,
                std::string_view portName);

}  // namespace fenk::print
