// The adapter's lines on the parallel port at portBase: the idle state, the status
// test and the five pulse and level patterns the acquisition sequences are built
// from. Every change of a line is a read-modify-write of its whole register, so the
// other lines keep their levels; this relies on the data register reading back what
// was last written.
//
//   register  address          lines used
//   data      portBase         D0 … D7 (1 = high); singly D1, D2, D3, D5, D6, D7
//   status    portStatus       bit 3: ERROR, pin 15, the adapter's ready line (1 = high)
//   control   portControl      bit 1: AUTOFEED, pin 14, inverted (1 = low)
//
// Idle state: control 0x02 (AUTOFEED low, data lines as outputs), then data 0xCA.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::adapter {

inline constexpr std::uint8_t kIdleControl = 0x02;
inline constexpr std::uint8_t kIdleData = 0xCA;
inline constexpr std::uint8_t kStatusReady = 0x08;  // status bit 3
inline constexpr std::uint8_t kAutofeedLow = 0x02;  // control bit 1
inline constexpr std::uint8_t kD1 = 0x02, kD2 = 0x04, kD3 = 0x08, kD5 = 0x20, kD6 = 0x40,
                              kD7 = 0x80;

// An empty counting loop of n passes that the optimiser must keep: the only timing
// between two edges.
void busyWait(int n);

// Control 0x02, then data 0xCA, whatever the registers held.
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
