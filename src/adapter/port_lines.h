// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's lines on the parallel port at portBase (its registers at portBase,
// portStatus and portControl): the idle state, the status test and the five pulse
// and level patterns the acquisition sequences are built from. Every change of a
// line is a read-modify-write of its whole register, so the other lines keep their
// levels. The registers, lines and their polarity are those of
// platform/ports/adapter_lines.h.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::adapter {

// portStatus and portControl: the status and control registers of the port at
// portBase.
void addressPortRegisters(state::ScopeState& s);

// An empty counting loop of n passes that the optimiser must keep: the only timing
// between two edges.
void busyWait(int n);

// kIdleControl, then kIdleData, whatever the registers held.
void setIdleLines(state::ScopeState& s, platform::Platform& io);
// −1 when status bit 3 is set, 0 otherwise; no other bit counts.
state::Flag readStatusLine(state::ScopeState& s, platform::Platform& io);
// D1 high, then D6 and D7 low.
void raiseD1LowerD6D7(state::ScopeState& s, platform::Platform& io);
// AUTOFEED high for a busy-wait of 500, then a high pulse of the same length on D6.
void pulseAutofeedThenD6(state::ScopeState& s, platform::Platform& io);
// D3 low (held for one second in STOP mode, or until a key is pressed; the key stays
// unread), D3 high, then D5 low and at once high again.
void pulseD3ThenD5(state::ScopeState& s, platform::Platform& io);
// D1 low, a busy-wait of 10, D7 high.
void lowerD1RaiseD7(state::ScopeState& s, platform::Platform& io);
// A low pulse on D2 (busy-wait of 10), then hostClockSeconds seconds of waiting that
// a key press ends early (the key stays unread).
void pulseD2ThenWait(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::adapter
