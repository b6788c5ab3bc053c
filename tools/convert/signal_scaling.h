// SPDX-License-Identifier: GPL-3.0-or-later
// How fenk's samples and settings meet volts and seconds.
//
// Volts: a sample s (0 … 255) of a channel with full scale F volts stands for
//   (s − 128) × F / 256 volts,
// so the plot's centre line (sample 128) is 0 V and its 256 rows span the F volts of
// the full-scale range, −F/2 at the bottom row up to +F/2 − F/256 at the top one.
// Quantising takes the nearest sample, an exact half to the even one, clamped into
// 0 … 255 (+F/2 itself becomes 255).
//
// Time: timePerSample is milliseconds per sample, so the sample rate is
// 1000 / timePerSample Hz and sample k lies at k × timePerSample / 1000 seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pair_files.h"
#include "state/fixed4.h"

namespace fenk::convert {

// One channel of samples from elsewhere: volts (or counts when `counts`) at a rate.
struct Analog {
  std::vector<double> values;
  bool counts = false;            // values are fenk's counts 0 … 255, not volts
  std::optional<double> rate_hz;  // unknown for a source without a time base
  std::size_t channels = 1;       // how many channels of the kind taken the source offered
  std::string channelName;        // the one taken, as the source names it ("" unnamed)
  bool logic = false;             // a logic channel: its levels 0 and 1 are counts 0 and 255
  std::size_t logicBeside = 0;    // logic channels the source offered beside analog ones
};

// What the user chose for a pair made from other data.
struct PairChoices {
  std::optional<std::int16_t> fullScaleVolts;  // one of voltsStepTable
  std::string description;
};

// The volts of sample s at full scale F, as a double and as an exact decimal text.
double sampleVolts(std::uint8_t s, std::int16_t fullScaleVolts);
std::string sampleVoltsText(std::uint8_t s, std::int16_t fullScaleVolts);
// The time of sample k in seconds, as an exact decimal text.
std::string sampleTimeText(std::int64_t k, state::Fixed4 timePerSample);

// The smallest entry of voltsStepTable whose range −F/2 … +F/2 holds lo … hi; the
// largest entry when none does.
std::int16_t fullScaleFor(double lo, double hi);

// The time per sample for a rate: 1000 / rate ms to four decimals (nearest, ties to
// even), at least 0.001 ms, the shortest fenk has. A rate above 1 MHz is recorded as
// 0.001 ms with a warning; no rate gives 0.001 ms with a warning.
state::Fixed4 timePerSampleFor(std::optional<double> rate_hz, const std::string& source,
                               std::vector<std::string>& warnings);

// The sample rate of a time per sample in whole hertz, as a sigrok session records it:
// nullopt below 1 Hz (more than 1000 ms per sample); `exact` tells whether
// 1000 / timePerSample is a whole number.
std::optional<std::uint64_t> sessionRate(state::Fixed4 timePerSample, bool& exact);

// A pair of the analog data: samples quantised against the full scale chosen (or the
// data's), the buffer the first of bufferSizeTable that holds them (longer data cut,
// the rest of a longer buffer 0 V, sample 128), the time per sample for the rate,
// START mode and the graticule on. Warnings for what is cut or clipped.
Pair pairOfAnalog(const Analog& analog, const PairChoices& choices, const std::string& source,
                  std::vector<std::string>& warnings);

}  // namespace fenk::convert
