// SPDX-License-Identifier: GPL-3.0-or-later
// How fenk's samples and settings meet volts and seconds.
#include "signal_scaling.h"

#include <algorithm>
#include <cmath>

#include "state/number_text.h"

namespace fenk::convert {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;  // Fixed4 ms ticks: 1e4 per ms
constexpr std::uint8_t kZeroVolts = 128;

}  // namespace

double sampleVolts(std::uint8_t s, std::int16_t fullScaleVolts) {
  return (static_cast<double>(s) - kZeroVolts) * fullScaleVolts / 256.0;
}

std::string sampleVoltsText(std::uint8_t s, std::int16_t fullScaleVolts) {
  // 1/256 = 0.00390625: eight decimals hold every value exactly.
  return state::decimalText((std::int64_t{s} - kZeroVolts) * fullScaleVolts * 390625, 8);
}

std::string sampleTimeText(std::int64_t k, state::Fixed4 timePerSample) {
  // Both factors fit 64 bits, so their product fits 128: no time per sample overflows.
  return state::decimalText(state::Int128{k} * timePerSample.raw(), 7);
}

std::int16_t fullScaleFor(double lo, double hi) {
  for (std::int16_t v : state::voltsStepTable)
    if (lo >= -v / 2.0 && hi <= v / 2.0) return v;
  return state::voltsStepTable.back();
}

state::Fixed4 timePerSampleFor(std::optional<double> rate_hz, const std::string& source,
                               std::vector<std::string>& warnings) {
  if (!rate_hz || !(*rate_hz > 0) || !std::isfinite(*rate_hz)) {
    warnings.push_back(source + " has no sample rate: 0.001 ms per sample is recorded");
    return state::kShortestTimePerSample;
  }
  const std::int64_t ticks =
      state::roundHalfEven<std::int64_t>(static_cast<double>(kTicksPerSecond) / *rate_hz);
  if (ticks < state::kShortestTimePerSample.raw()) {
    warnings.push_back(source + ": its rate is above 1 MHz, fenk's fastest: 0.001 ms per " +
                       "sample is recorded, so fenk's time labels run slow");
    return state::kShortestTimePerSample;
  }
  return state::Fixed4::fromRaw(std::min<std::int64_t>(ticks, 9'000'000'000'000'000'000));
}

std::optional<std::uint64_t> sessionRate(state::Fixed4 timePerSample, bool& exact) {
  const std::int64_t ticks = timePerSample.raw();
  exact = false;
  if (ticks <= 0 || ticks > kTicksPerSecond) return std::nullopt;
  exact = kTicksPerSecond % ticks == 0;
  // The nearest whole rate, an exact half to the even one.
  const std::int64_t q = kTicksPerSecond / ticks;
  const std::int64_t r = kTicksPerSecond % ticks;
  const bool up = 2 * r > ticks || (2 * r == ticks && q % 2 == 1);
  return static_cast<std::uint64_t>(q + (up ? 1 : 0));
}

Pair pairOfAnalog(const Analog& analog, const PairChoices& choices, const std::string& source,
                  std::vector<std::string>& warnings) {
  Pair pair;
  pair.description = choices.description;
  const std::size_t largest = static_cast<std::size_t>(state::bufferSizeTable.back()) + 1;
  std::size_t count = analog.values.size();
  if (count > largest) {
    warnings.push_back(source + " holds " + std::to_string(count) +
                       " samples, the largest buffer " + std::to_string(largest) +
                       ": the rest is cut");
    count = largest;
  }
  pair.settings.bufferLast = state::bufferSizeTable.back();
  for (std::int16_t last : state::bufferSizeTable)
    if (static_cast<std::size_t>(last) + 1 >= count) {
      pair.settings.bufferLast = last;
      break;
    }
  pair.settings.timePerSample = timePerSampleFor(analog.rate_hz, source, warnings);
  pair.settings.stopMode = state::kFalse;
  pair.graticuleOn = 1;

  double lo = 0, hi = 0;
  for (std::size_t k = 0; k < count; ++k) {
    lo = std::min(lo, analog.values[k]);
    hi = std::max(hi, analog.values[k]);
  }
  const std::int16_t fullScale =
      choices.fullScaleVolts
          ? *choices.fullScaleVolts
          : (analog.counts ? state::voltsStepTable.front() : fullScaleFor(lo, hi));
  pair.settings.fullScaleVolts = fullScale;

  pair.samples.assign(static_cast<std::size_t>(pair.settings.bufferLast) + 1, kZeroVolts);
  std::size_t clipped = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const double v = analog.values[k];
    // A value beyond the range, infinite ones too, goes to the nearer end of it; one
    // that is no number has no nearer end and stands as 0 V.
    const double exact = std::isnan(v)   ? double{kZeroVolts}
                         : analog.counts ? v
                                         : kZeroVolts + v * (256.0 / fullScale);
    const int nearest = state::roundHalfEven(std::clamp(exact, -1.0, 257.0));
    // +F/2 lies one count above the top row and becomes 255 without a warning.
    const int top = analog.counts ? 255 : 256;
    if (std::isnan(v) || nearest < 0 || nearest > top) ++clipped;
    pair.samples[k] = static_cast<std::uint8_t>(std::clamp(nearest, 0, 255));
  }
  if (clipped > 0)
    warnings.push_back(source + ": " + std::to_string(clipped) + " of its values lie outside " +
                       (analog.counts ? std::string("0 … 255")
                                      : "the full scale of " + std::to_string(fullScale) + " V") +
                       " and are clipped");
  return pair;
}

}  // namespace fenk::convert
