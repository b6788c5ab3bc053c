// SPDX-License-Identifier: GPL-3.0-or-later
// ScopeState: the one program-wide state record, and the channel settings, step
// tables and three small operations on the active channel that many procedures
// repeat. Member initialisers are the start values before the configuration file
// is read; every test builds a fresh ScopeState.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/fixed4.h"

namespace fenk::state {

using Flag = std::int16_t;  // −1 true, 0 false; any non-zero value counts as true
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

inline constexpr int kSampleCells = 32767;  // indices 0 … 32766, whatever bufferLast is

// The shortest time per sample a pair may record, 0.001 ms (1 MHz): a file's shorter
// value is read as this.
inline constexpr Fixed4 kShortestTimePerSample = Fixed4::fromRaw(10);

struct ChannelSettings {
  std::int16_t fullScaleVolts = 1;
  Fixed4 timePerSample = Fixed4::fromRaw(10);  // 0.001 ms
  std::int16_t bufferLast = 32766;
  Flag stopMode = kFalse;

  friend bool operator==(const ChannelSettings&, const ChannelSettings&) = default;
};

inline constexpr std::array<std::int16_t, 6> voltsStepTable = {1, 2, 5, 10, 20, 50};
inline constexpr std::array<Fixed4, 10> timeStepTable = {
    Fixed4::fromRaw(10),   Fixed4::fromRaw(20),   Fixed4::fromRaw(50),   Fixed4::fromRaw(100),
    Fixed4::fromRaw(200),  Fixed4::fromRaw(500),  Fixed4::fromRaw(1000), Fixed4::fromRaw(2000),
    Fixed4::fromRaw(5000), Fixed4::fromRaw(10000)};
// bufferLast for the keys "1" … "4" of the buffer-size prompt (4K, 8K, 16K, 32K).
inline constexpr std::array<std::int16_t, 4> bufferSizeTable = {4095, 8191, 16383, 32766};

using SampleBuffer = std::vector<std::int16_t>;

// The seven colour roles everything is drawn in; the member initialisers are the
// colour scheme.
struct ColourRoles {
  std::int16_t normalColour = 7;
  std::int16_t keyColour = 15;
  std::int16_t accentColour = 14;
  std::int16_t alertColour = 12;
  std::int16_t labelColour = 10;
  std::int16_t gridColour = 2;
  std::int16_t frameColour = 3;

  friend bool operator==(const ColourRoles&, const ColourRoles&) = default;
};

struct ScopeState {
  SampleBuffer ch1Samples = SampleBuffer(kSampleCells, 0);
  SampleBuffer ch2Samples = SampleBuffer(kSampleCells, 0);

  std::int16_t activeChannel = 1;
  std::int16_t portBase = 888;
  std::int16_t portStatus = 0;
  std::int16_t portControl = 0;
  Flag errorFlag = kFalse;

  ChannelSettings ch1Settings;
  ChannelSettings ch2Settings;
  ChannelSettings current;

  Flag graticuleOn = 1;
  Flag dualTrace = kFalse;
  std::int16_t windowSamples = 500;
  Flag hostTrigger = kFalse;

  // Set once by chooseColours before anything is drawn.
  ColourRoles colours;

  std::int16_t windowStart = 0;
  std::int16_t hostClockSeconds = 0;
  std::int16_t savedDataPort = 0;
  std::int16_t savedControlPort = 0;
  std::int16_t lastError = 0;
};

// Puts back the start values, the member initialisers above, of the members a run takes
// from the configuration file or starts afresh: portBase, activeChannel, windowSamples,
// graticuleOn, the four fields of current, hostTrigger and hostClockSeconds.
void applyStartValues(ScopeState& s);
// Gives the seven colour roles the colours of the colour scheme, ColourRoles{}.
void applyColourScheme(ScopeState& s);

// Copies `current` into the active channel's record (any channel but 1 is channel 2).
void storeCurrentSettings(ScopeState& s);
// Copies the active channel's record into `current`.
void loadCurrentSettings(ScopeState& s);
// The active channel's sample buffer (any channel but 1 is channel 2).
SampleBuffer& activeSamples(ScopeState& s);
const SampleBuffer& activeSamples(const ScopeState& s);
// Re-creates the active channel's buffer with every cell 0.
void clearActiveSamples(ScopeState& s);
// The last sample index `current.bufferLast` names, at most the buffer's last cell.
int lastSampleIndex(const ScopeState& s);
// bufferLast brought into the range of bufferSizeTable (4095 … 32766), as for a value
// read from a file.
void boundBufferLast(ChannelSettings& c);
// What the adapter's acquisition of a buffer takes with `c`: bufferLast + 1 samples
// at the time per sample (a Fixed4 of milliseconds, that is tenths of a microsecond);
// a negative time per sample counts as none.
std::int64_t acquisitionTime_us(const ChannelSettings& c);

}  // namespace fenk::state
