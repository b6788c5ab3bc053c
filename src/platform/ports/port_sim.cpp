// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated adapter's line watcher and status bit.
#include "platform/ports/port_sim.h"

#include <algorithm>

#include "platform/ports/adapter_lines.h"
#include "state/scope_state.h"

namespace fenk::platform {

namespace {

constexpr std::uint8_t kStatusIdle = 0x77;  // every input high but the ready line
// What a control read gives on a PC port through ppdev: the four line bits 0 … 3 as
// written and bit 5 (data direction) as last set; bit 4 (interrupt enable) and the
// unused bits 6 and 7 read 0.
constexpr std::uint8_t kControlReadBack = 0x2F;
constexpr std::uint8_t kControlReverse = 0x20;
// Data lines switched to input that nothing drives read high.
constexpr std::uint8_t kUndrivenData = 0xFF;

bool rose(std::uint8_t before, std::uint8_t after, std::uint8_t mask) {
  return !(before & mask) && (after & mask);
}
bool fell(std::uint8_t before, std::uint8_t after, std::uint8_t mask) {
  return (before & mask) && !(after & mask);
}

}  // namespace

std::int64_t SimulatedAdapter::acquisitionTime_us() const {
  return settings_ ? state::acquisitionTime_us(*settings_) : 0;
}

std::int64_t SimulatedAdapter::answerTime_us() const {
  return std::min(timing_.longest_us, std::max(timing_.shortest_us, acquisitionTime_us()));
}

std::uint8_t SimulatedAdapter::read(int reg) {
  switch (reg) {
    case kDataRegister:
      return (control_ & kControlReverse) ? kUndrivenData : data_;
    case kControlRegister:
      return control_ & kControlReadBack;
    default:
      break;
  }
  if (armed_ && !ready_) {
    if (emptyReads_ >= timing_.answerReads && now_us() - armedAt_us_ >= answerTime_us())
      ready_ = true;
    else
      ++emptyReads_;
  }
  return ready_ ? kStatusIdle | kStatusReady : kStatusIdle;
}

void SimulatedAdapter::write(int reg, std::uint8_t value) {
  if (reg == kDataRegister) {
    const std::uint8_t before = data_;
    data_ = value;
    dataEdges(before, value);
  } else if (reg == kControlRegister) {
    control_ = value;
  }
}

void SimulatedAdapter::arm() {
  armed_ = true;
  ready_ = false;
  armedAt_us_ = now_us();
  emptyReads_ = 0;
}

void SimulatedAdapter::dataEdges(std::uint8_t before, std::uint8_t after) {
  if (rose(before, after, kD7)) {
    if (armed_) ++stops_;
    armed_ = false;
    ready_ = false;
  }
  // D7 must have been low before as well: the write that lowers D6 and D7 together
  // only prepares the cycle.
  if (fell(before, after, kD6) && !(before & kD7) && !(after & kD7) && (after & kD1)) {
    ++cycleStarts_;
    arm();
  }
  if (rose(before, after, kD5)) {
    ++triggers_;
    if (armed_) arm();
  }
  if (rose(before, after, kD2)) ++clockPulses_;
}

}  // namespace fenk::platform
