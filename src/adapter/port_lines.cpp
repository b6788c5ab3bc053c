// SPDX-License-Identifier: GPL-3.0-or-later
// The line operations on the parallel port's registers.
#include "adapter/port_lines.h"

#include <cstdint>

#include "platform/ports/adapter_lines.h"
#include "state/number_text.h"

namespace fenk::adapter {

namespace {

using platform::kAutofeedLow;
using platform::kD1;
using platform::kD2;
using platform::kD3;
using platform::kD5;
using platform::kD6;
using platform::kD7;

// The new level is built from what the register reads back, so the seven other lines stay put only
// if the port returns the byte last written.
void setDataBits(state::ScopeState& s, platform::Platform& io, std::uint8_t mask) {
  io.ports.portOut(s.portBase, io.ports.portIn(s.portBase) | mask);
}
void clearDataBits(state::ScopeState& s, platform::Platform& io, std::uint8_t mask) {
  // ~mask is an int with its upper bits set; the 0xFF keeps the result one byte. With mask 0x02, a
  // register at 0xFF becomes 0xFD.
  io.ports.portOut(s.portBase, io.ports.portIn(s.portBase) & ~mask & 0xFF);
}
void setControlBits(state::ScopeState& s, platform::Platform& io, std::uint8_t mask) {
  io.ports.portOut(s.portControl, io.ports.portIn(s.portControl) | mask);
}
void clearControlBits(state::ScopeState& s, platform::Platform& io, std::uint8_t mask) {
  io.ports.portOut(s.portControl, io.ports.portIn(s.portControl) & ~mask & 0xFF);
}

}  // namespace

// Must run again whenever portBase changes, because the status and control accesses use these
// stored addresses. Near 32767 the sums saturate instead of wrapping negative.
void addressPortRegisters(state::ScopeState& s) {
  s.portStatus = state::saturate16(std::int64_t{s.portBase} + platform::kStatusRegister);
  s.portControl = state::saturate16(std::int64_t{s.portBase} + platform::kControlRegister);
}

void busyWait(int n) {
  // The empty asm takes i as input and claims to touch memory, so no pass can be dropped. Zero or
  // negative n makes none.
  for (int i = 1; i <= n; ++i) __asm__ __volatile__("" : : "r"(i) : "memory");
}

void setIdleLines(state::ScopeState& s, platform::Platform& io) {
  io.ports.portOut(s.portControl, platform::kIdleControl);
  io.ports.portOut(s.portBase, platform::kIdleData);
}

state::Flag readStatusLine(state::ScopeState& s, platform::Platform& io) {
  return (io.ports.portIn(s.portStatus) & platform::kStatusReady) ? state::kTrue : state::kFalse;
}

void raiseD1LowerD6D7(state::ScopeState& s, platform::Platform& io) {
  setDataBits(s, io, kD1);
  clearDataBits(s, io, kD6 | kD7);
}

void pulseAutofeedThenD6(state::ScopeState& s, platform::Platform& io) {
  clearControlBits(s, io, kAutofeedLow);  // AUTOFEED high
  busyWait(500);
  setControlBits(s, io, kAutofeedLow);  // AUTOFEED low
  setDataBits(s, io, kD6);
  busyWait(500);
  clearDataBits(s, io, kD6);
}

// Outside STOP mode nothing is waited for, so D3 is low only between two port accesses.
void pulseD3ThenD5(state::ScopeState& s, platform::Platform& io) {
  clearDataBits(s, io, kD3);
  if (s.current.stopMode) io.keys.sleepSeconds(1);
  setDataBits(s, io, kD3);
  // D5 is low only for the time between the two writes.
  clearDataBits(s, io, kD5);
  setDataBits(s, io, kD5);
}

// D7 stays high and D1 low afterwards; raiseD1LowerD6D7 reverses both at the next cycle start.
void lowerD1RaiseD7(state::ScopeState& s, platform::Platform& io) {
  clearDataBits(s, io, kD1);
  busyWait(10);
  setDataBits(s, io, kD7);
}

void pulseD2ThenWait(state::ScopeState& s, platform::Platform& io) {
  clearDataBits(s, io, kD2);
  busyWait(10);
  setDataBits(s, io, kD2);
  // An ESC that ends this wait is still queued for the logging loop's readKey, which stops the
  // run.
  io.keys.sleepSeconds(s.hostClockSeconds);
}

}  // namespace fenk::adapter
