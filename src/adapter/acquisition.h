// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition sequences: one shot and update mode, retrieval of a buffer, and
// host-clocked data logging. Each is a fixed order of the line operations, waits on
// the adapter's status line or on the host clock, and redraws the plot. Update mode
// draws each new plot on the hidden page and then shows it; the drawing waits until
// the page is used (presented, shot, printed or read), so that only plots that are
// seen are drawn.
//
// This edition transfers no sample bytes: the retrieval handshake runs on the lines
// and then only counts through the samples, so the active buffer, cleared when a run
// starts, stays at zero.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::adapter {

// Clears the active buffer and acquires: once (oneShot) or until ESC. STOP mode
// needs the 32K buffer; without it only a message is shown. Ends with page 0 drawn
// and shown and the lines idle; a one shot also with a notice (Platform::showNotice)
// that this edition leaves the buffer at zero.
void runAcquisition(state::ScopeState& s, platform::Platform& io, bool oneShot);
// "Retrieving data...", a retrieval of bufferLast, then the plot redrawn.
void retrieveData(state::ScopeState& s, platform::Platform& io);
// The retrieval handshake (with a re-arm in START mode), then count + 1 empty passes.
void retrieveSamples(state::ScopeState& s, platform::Platform& io, int count);
// Logs up to bufferLast samples, one per host-clock period, until ESC; needs a clock.
void runDataLogging(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::adapter
