// SPDX-License-Identifier: GPL-3.0-or-later
// The status panel (settings of both channels, flags, port) and the time labels,
// the values behind the labels that drawMenuPanel prints. Both draw on page 0 and
// page 1 in keyColour and leave page 0 drawn and shown.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::console {

// Active markers, full scale and volts per division of each channel, trace mode,
// buffer size, run mode, trigger source, port and host clock. A value too wide for
// its digit field is printed whole with "%" in front; an unknown port address leaves
// the port text as it was.
void drawStatusPanel(state::ScopeState& s, platform::Platform& io);
// Time per sample and per division of each channel, the window's start time (with
// the active channel's time per sample) and the window's width in samples. Each time
// text ends in column 79; the columns 71 … 79 are cleared first.
void drawTimeLabels(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::console
