// SPDX-License-Identifier: GPL-3.0-or-later
// The start values put back, and the operations on the active channel's settings and
// samples.
#include "state/scope_state.h"

#include <algorithm>

namespace fenk::state {

// Sample buffers, both channel records and colours keep their values, so current may differ from
// the active channel's record until a store or load copies one over the other.
void applyStartValues(ScopeState& s) {
  const ScopeState start;
  s.portBase = start.portBase;
  s.activeChannel = start.activeChannel;
  s.windowSamples = start.windowSamples;
  s.graticuleOn = start.graticuleOn;
  s.current = start.current;
  s.hostTrigger = start.hostTrigger;
  s.hostClockSeconds = start.hostClockSeconds;
}

void applyColourScheme(ScopeState& s) {
  s.colours = ColourRoles{};
}

void storeCurrentSettings(ScopeState& s) {
  (s.activeChannel == 1 ? s.ch1Settings : s.ch2Settings) = s.current;
}

void loadCurrentSettings(ScopeState& s) {
  s.current = (s.activeChannel == 1 ? s.ch1Settings : s.ch2Settings);
}

SampleBuffer& activeSamples(ScopeState& s) {
  return s.activeChannel == 1 ? s.ch1Samples : s.ch2Samples;
}

const SampleBuffer& activeSamples(const ScopeState& s) {
  return s.activeChannel == 1 ? s.ch1Samples : s.ch2Samples;
}

void clearActiveSamples(ScopeState& s) {
  // Also brings the vector back to kSampleCells elements if its size had changed.
  activeSamples(s).assign(kSampleCells, 0);
}

int lastSampleIndex(const ScopeState& s) {
  return std::min<int>(s.current.bufferLast, kSampleCells - 1);
}

void boundBufferLast(ChannelSettings& c) {
  // Relies on the table ascending; values between entries stay, so 100 becomes 4095 but 5000
  // remains 5000.
  c.bufferLast = std::clamp(c.bufferLast, bufferSizeTable.front(), bufferSizeTable.back());
}

std::int64_t acquisitionTime_us(const ChannelSettings& c) {
  const std::int64_t tenths = std::max<std::int64_t>(c.timePerSample.raw(), 0);
  // Widened before adding and multiplied before dividing, so only the final result truncates:
  // bufferLast 4095 at raw 20 gives 4096 * 20 / 10 = 8192.
  return (std::int64_t{c.bufferLast} + 1) * tenths / 10;
}

}  // namespace fenk::state
