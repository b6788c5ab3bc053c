// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's line protocol on a PC parallel port, stated once for both sides of
// it: the program's line operations (adapter/port_lines) and the simulated adapter
// (port_sim). It names the three port bases the program offers (kParallelPorts), the
// three registers at their offsets from a base, and the lines of each that the
// adapter uses, with their polarity.
//
//   register  offset  lines the adapter uses
//   data      0       D1 D2 D3 D5 D6 D7, driven by the host
//   status    1       bit 3: ERROR, pin 15, the adapter's ready line
//   control   2       bit 1: AUTOFEED, pin 14, driven by the host
//
// Polarity: a data bit of 1 drives its line high; a status bit 3 of 1 is a high
// ready line, the adapter has answered; AUTOFEED is inverted, a control bit 1 of 1
// holds the line low. The data register and the control bits the adapter uses read
// back what was last written, so a line is changed by a read-modify-write of its
// register.
//
// The edges the acquisition sequences make, and what they mean to the adapter:
//
//   cycle start   D6 falls while D1 is high and D7 stays low: the adapter is armed
//   trigger       D5 rises while armed: the acquisition starts again from there
//   ready         status bit 3 is set once the acquisition is done, until the stop
//   stop          D7 rises (retrieval handshake, idle state): disarmed, bit 3 clear
//   clock         D2 rises: one host-clock pulse of data logging
//
// Idle state: control 0x02 (AUTOFEED low, data lines as outputs), then data 0xCA.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fenk::platform {

struct ParallelPort {
  std::int16_t base;
  const char* name;  // as the status panel shows it
};

// The bases in the order the port-address key steps through them.
inline constexpr std::array<ParallelPort, 3> kParallelPorts = {{
    {888, "LPT1"},
    {632, "LPT2"},
    {956, "MDPA"},
}};

// The place of `base` in kParallelPorts, or −1 when it is none of them.
constexpr int parallelPortIndex(int base) {
  for (std::size_t i = 0; i < kParallelPorts.size(); ++i)
    if (kParallelPorts[i].base == base) return static_cast<int>(i);
  return -1;
}
// The name of the port at `base`, or null when it is none of the three.
constexpr const char* parallelPortName(int base) {
  const int i = parallelPortIndex(base);
  return i < 0 ? nullptr : kParallelPorts[static_cast<std::size_t>(i)].name;
}
// The base after `base` in kParallelPorts, round again after the last; the first
// for any other address.
constexpr std::int16_t nextParallelPort(int base) {
  const int i = parallelPortIndex(base);
  return kParallelPorts[static_cast<std::size_t>(i + 1) % kParallelPorts.size()].base;
}

// Register offsets from a port's base.
inline constexpr int kDataRegister = 0;
inline constexpr int kStatusRegister = 1;
inline constexpr int kControlRegister = 2;
inline constexpr int kPortRegisters = 3;

// Data register: one bit per line, 1 = high.
inline constexpr std::uint8_t kD1 = 0x02, kD2 = 0x04, kD3 = 0x08, kD5 = 0x20, kD6 = 0x40,
                              kD7 = 0x80;
// Status register bit 3, 1 = the ready line high: the adapter has answered.
inline constexpr std::uint8_t kStatusReady = 0x08;
// Control register bit 1, inverted: 1 = AUTOFEED low.
inline constexpr std::uint8_t kAutofeedLow = 0x02;

inline constexpr std::uint8_t kIdleControl = kAutofeedLow;        // 0x02
inline constexpr std::uint8_t kIdleData = kD7 | kD6 | kD3 | kD1;  // 0xCA
static_assert(kIdleControl == 0x02 && kIdleData == 0xCA);

}  // namespace fenk::platform
