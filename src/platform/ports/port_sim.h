// SPDX-License-Identifier: GPL-3.0-or-later
// SimulatedAdapter: a stand-in for the adapter on a parallel port, so that every
// acquisition sequence runs without hardware. It watches the edges the host makes on
// the data lines and drives the ready line as the line protocol of adapter_lines.h
// states it: a cycle start or a trigger arms it, it is ready once armed for the
// answer time, and the stop disarms it; the host-clock pulses are only counted.
//
// The answer time is the acquisition time of the settings it is told
// (setSimulationSettings), held by its SimTiming, on the platform's clock, so a run
// on a test's clock repeats exactly. The registers answer as a PC port does through
// fenk's ppdev backend (data and control start at 0x00 and 0x0C); the status register
// reads 0x77, or 0x7F while bit 3 is set, and ignores writes:
//
//   register  reads back
//   data      the last value written; 0xFF while control bit 5 (reverse) is set
//   control   bits 0 … 3 and bit 5 as last written; bits 4, 6 and 7 read 0
//
// docs/adapter-port.md describes the simulated adapter for users, with the
// acquisition times of the settings.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/ports/port_device.h"

namespace fenk::state {
struct ChannelSettings;
}

namespace fenk::platform {

// When the armed adapter answers: once the acquisition time, brought into
// shortest_us … longest_us, has passed since arming, and at least answerReads status
// reads have come up empty. A longest time of 0 answers at the first read that the
// read count allows ({0, 0}: at once).
struct SimTiming {
  std::int64_t longest_us = 1'000'000;
  int answerReads = 0;
  std::int64_t shortest_us = 1'000;
};

class SimulatedAdapter final : public PortDevice {
 public:
  // `clock` is the platform's; without one the adapter's time stands still.
  explicit SimulatedAdapter(const Clock* clock = nullptr) : clock_(clock) {}

  std::uint8_t read(int reg) override;
  void write(int reg, std::uint8_t value) override;

  void setTiming(SimTiming timing) { timing_ = timing; }
  // The simulation's input besides the lines: the settings it acquires with (the
  // program's working channel settings), read from here on each time it is asked.
  // They must outlive every later access; null, the start, is an acquisition of no
  // time. A real adapter has no such input.
  void setSimulationSettings(const state::ChannelSettings* settings) { settings_ = settings; }
  // What an acquisition of the buffer takes with those settings
  // (state::acquisitionTime_us).
  std::int64_t acquisitionTime_us() const;
  // The time from arming to the answer, the acquisition time held by the timing.
  std::int64_t answerTime_us() const;
  bool armed() const { return armed_; }
  bool ready() const { return ready_; }
  // What the adapter has seen since it was made.
  int cycleStarts() const { return cycleStarts_; }
  int triggers() const { return triggers_; }
  int clockPulses() const { return clockPulses_; }
  int stops() const { return stops_; }

 private:
  void dataEdges(std::uint8_t before, std::uint8_t after);
  void arm();
  std::int64_t now_us() const { return clock_ ? clock_->monotonic_us() : 0; }

  const Clock* clock_;
  SimTiming timing_;
  const state::ChannelSettings* settings_ = nullptr;
  std::uint8_t data_ = 0x00;
  std::uint8_t control_ = 0x0C;
  bool armed_ = false;
  bool ready_ = false;
  std::int64_t armedAt_us_ = 0;
  int emptyReads_ = 0;
  int cycleStarts_ = 0;
  int triggers_ = 0;
  int clockPulses_ = 0;
  int stops_ = 0;
};

}  // namespace fenk::platform
