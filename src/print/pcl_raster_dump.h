// SPDX-License-Identifier: GPL-3.0-or-later
// The LaserJet dump: the upper 280 pixel rows of page 0 (text rows 1 … 35) as PCL
// raster graphics, a quarter turn clockwise, every screen pixel two dots, every pixel
// of a colour other than 0 black. One raster row of 70 bytes per screen column.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "print/dump_output.h"
#include "state/scope_state.h"

namespace fenk::print {

// Prints through the file channel: opens portName ("LPT1" … "LPT3") in binary mode,
// sends the job, closes all files. dpi is 75, 100, 150 or 300; a non-zero rowGap
// moves the printer one PCL unit further after every raster row. ESC ends the dump
// after the column being sent; a failure is reported by the trap and ends it.
// errorFlag is 0 on return.
void printLaserJet(state::ScopeState& s, platform::Platform& io, int dpi, std::string_view portName,
                   state::Flag rowGap);
// The same job sent to `out`.
void printLaserJet(state::ScopeState& s, platform::Platform& io, DumpOutput& out, int dpi,
                   std::string_view portName, state::Flag rowGap);

}  // namespace fenk::print
