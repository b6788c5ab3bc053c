// SPDX-License-Identifier: GPL-3.0-or-later
// fenk --port-check: the trial an owner runs before trusting fenk on real hardware.
// It lists the parallel ports of the machine, then, on each port that the bus was
// configured with (FENK_PORT, or auto), claims it, records its data and control
// registers, sets the idle lines and reads them back, and runs the one-shot handshake
// with the trigger from the host (the cycle start, D3 and D5), counting the status
// reads until bit 3 changes and timing them. An adapter holds the line clear when
// armed and sets it once it has acquired; a line that reads set at once, or does not
// change within kAnswerWait_ms, is no adapter. Then the stop, the idle lines, and the
// registers put back. Every access goes through the bus, so the port log records the
// check.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace fenk::app {

// The exit statuses of the check: every check ran and an adapter answered on every
// port; a port where no adapter answered; a port that could not be claimed or does
// not keep its lines, or no port to check.
inline constexpr int kPortCheckAnswered = 0;
inline constexpr int kPortCheckNoAnswer = 1;
inline constexpr int kPortCheckFailed = 2;

// How long the handshake waits for bit 3 to change.
inline constexpr int kAnswerWait_ms = 5000;

// Runs the check on io's ports, the report given line by line to `say`; returns one of
// the statuses above.
int runPortCheck(platform::Platform& io, const std::function<void(const std::string&)>& say);

}  // namespace fenk::app
