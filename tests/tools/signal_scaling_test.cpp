// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert's scaling between samples and volts, time per sample and rates, and the
// making of a pair from other data: buffer size, padding, cutting and clipping.
#include "signal_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace fenk::convert {
namespace {

using state::Fixed4;

// Checks the arithmetic with tables of worked values, first the single conversions and then the
// pairs that pairOfAnalog makes. Full scale is the whole height of the 256 counts, so volts are
// (sample − 128) × full scale / 256: sample 255 at 50 V is 127 × 50 / 256 = 24.8046875. Time is
// held in ticks of 100 ns, so a rate is 10,000,000 / ticks and the reverse. Where a conversion can
// warn, the number of warnings is checked with the result.
TEST(SignalScaling, SamplesAreVoltsAroundTheCentreLineAsExactDecimals) {
  const struct {
    int sample, fullScale;
    const char* volts;
  } cases[] = {{0, 1, "-0.5"},         {128, 1, "0"},           {255, 1, "0.49609375"},
               {129, 5, "0.01953125"}, {127, 10, "-0.0390625"}, {0, 50, "-25"},
               {255, 50, "24.8046875"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const auto s = static_cast<std::uint8_t>(c.sample);
    const auto f = static_cast<std::int16_t>(c.fullScale);
    EXPECT_EQ(sampleVoltsText(s, f), c.volts);
    EXPECT_EQ(sampleVolts(s, f), std::stod(c.volts));
  }
}

TEST(SignalScaling, SampleTimesAreExactSeconds) {
  const struct {
    std::int64_t k;
    std::int64_t ticks;  // ten-thousandths of a millisecond
    const char* seconds;
  } cases[] = {{0, 10, "0"},
               {1, 10, "0.000001"},
               {3, 500, "0.00015"},
               {7, 10000, "0.007"},
               {32766, 990'000'000, "3243834"},
               // The longest times per sample a description file can give: the product
               // passes 64 bits and is still exact.
               {32766, INT64_MAX, "30221300815958358.4092162"},
               {32766, INT64_MIN, "-30221300815958358.4124928"}};
  for (const auto& c : cases) EXPECT_EQ(sampleTimeText(c.k, Fixed4::fromRaw(c.ticks)), c.seconds);
}

// Half the full scale lies on each side of 0 V, so the side further from zero decides: −12 V needs
// 24 V and gets 50. A value right on the edge still fits, as 0.5 V does at 1 V.
TEST(SignalScaling, FullScaleIsTheSmallestStepThatHoldsTheData) {
  const struct {
    double lo, hi;
    int fullScale;
  } cases[] = {{0, 0, 1},    {-0.5, 0.5, 1}, {-0.5, 0.51, 2}, {-0.51, 0, 2},
               {-2.4, 2, 5}, {-12, 3, 50},   {0, 25, 50},     {-30, 0, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " … " << c.hi);
    EXPECT_EQ(fullScaleFor(c.lo, c.hi), c.fullScale);
  }
}

// 10,000,000 / 44100 = 226.76 rounds to 227 without a warning. 2 MHz would need 5 ticks but is
// held at 10, and a missing or zero rate takes the same 10; these three warn.
TEST(SignalScaling, RatesBecomeTimesPerSampleFenkHolds) {
  const struct {
    std::optional<double> rate_hz;
    std::int64_t ticks;
    bool warns;
  } cases[] = {
      {1e6, 10, false}, {500e3, 20, false},       {44100, 227, false}, {0.1, 100'000'000, false},
      {2e6, 10, true},  {std::nullopt, 10, true}, {0.0, 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate_hz.value_or(-1));
    std::vector<std::string> warnings;
    EXPECT_EQ(timePerSampleFor(c.rate_hz, "x", warnings).raw(), c.ticks);
    EXPECT_EQ(warnings.size(), c.warns ? 1u : 0u);
  }
}

// 10,000,000 / 227 = 44052.86 becomes 44053 and is marked inexact. One tick past 1 Hz gives no
// rate, although it would round to 1, and neither does a time of zero.
TEST(SignalScaling, SessionRatesAreWholeHertzAndNoneBelowOne) {
  const struct {
    std::int64_t ticks;
    std::optional<std::uint64_t> rate;
    bool exact;
  } cases[] = {{10, 1'000'000, true},   {500, 20'000, true},   {227, 44'053, false},
               {3, 3'333'333, false},   {10'000'000, 1, true}, {10'000'001, std::nullopt, false},
               {0, std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    bool exact = true;
    EXPECT_EQ(sessionRate(Fixed4::fromRaw(c.ticks), exact), c.rate);
    EXPECT_EQ(exact, c.exact);
  }
}

// 4096 values just fill the first buffer and one more moves to 8192. The largest holds 32767
// samples, so 40000 values lose 7233 and warn.
TEST(SignalScaling, APairTakesTheBufferThatHoldsTheDataAndPadsWithZeroVolts) {
  const struct {
    std::size_t count;
    int bufferLast;
    bool cut;
  } cases[] = {{1, 4095, false},      {4096, 4095, false},   {4097, 8191, false},
               {16384, 16383, false}, {32767, 32766, false}, {40000, 32766, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Analog a;
    a.values.assign(c.count, 0.25);
    a.rate_hz = 1000;
    std::vector<std::string> warnings;
    const Pair p = pairOfAnalog(a, {std::nullopt, "d"}, "x", warnings);
    EXPECT_EQ(p.settings.bufferLast, c.bufferLast);
    ASSERT_EQ(p.samples.size(), static_cast<std::size_t>(c.bufferLast) + 1);
    EXPECT_EQ(int{p.samples.front()}, 192);  // 0.25 V at 1 V full scale
    EXPECT_EQ(int{p.samples.back()}, c.count > static_cast<std::size_t>(c.bufferLast) ? 192 : 128);
    EXPECT_EQ(warnings.size(), c.cut ? 1u : 0u);
    EXPECT_EQ(p.settings.timePerSample, Fixed4::fromInt(1));
    EXPECT_EQ(p.description, "d");
  }
}

TEST(SignalScaling, QuantisingRoundsToEvenAndClipsOnlyBeyondTheFullScale) {
  Analog a;
  // At 2 V full scale a count is 1/128 V: 1.5 and 2.5 counts above 0 V round to even.
  a.values = {1.5 / 128, 2.5 / 128, -1.0, 1.0, 1.2, -3.0};
  a.rate_hz = 1000;
  std::vector<std::string> warnings;
  const Pair p = pairOfAnalog(a, {std::int16_t{2}, "d"}, "x", warnings);
  // 1 V works out at 256 and is held at 255, yet as the edge of the full scale it does not count
  // as clipped: only 1.2 and −3 make up the 2 in the message.
  const int want[] = {130, 130, 0, 255, 255, 0};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(int{p.samples[k]}, want[k]) << k;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "x: 2 of its values lie outside the full scale of 2 V and are clipped");

  // Values far beyond the range, infinite ones too, go to the nearer end of it.
  Analog far;
  // Scaled to counts, 1e308 overflows a double to infinity, while 1e300 stays finite but is far
  // too large for an integer; converting either without limiting it first would be undefined.
  far.values = {HUGE_VAL, 1e308, -HUGE_VAL, -1e308, 1e300, -1e300};
  far.rate_hz = 1000;
  for (std::int16_t fullScale : {std::int16_t{1}, std::int16_t{50}}) {
    SCOPED_TRACE(fullScale);
    warnings.clear();
    const Pair f = pairOfAnalog(far, {fullScale, "d"}, "x", warnings);
    const int farWant[] = {255, 255, 0, 0, 255, 0};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(int{f.samples[k]}, farWant[k]) << k;
    EXPECT_EQ(warnings.size(), 1u);
  }
  far.counts = true;
  warnings.clear();
  const Pair fc = pairOfAnalog(far, {std::nullopt, "d"}, "x", warnings);
  EXPECT_EQ(int{fc.samples[0]}, 255);
  EXPECT_EQ(int{fc.samples[2]}, 0);

  Analog counts;
  counts.counts = true;
  counts.values = {0, 17.5, 255, 300};
  counts.rate_hz = 1000;
  warnings.clear();
  const Pair c = pairOfAnalog(counts, {std::nullopt, "d"}, "x", warnings);
  // Counts are sample numbers already and say nothing of volts, so without a chosen full scale
  // they get 1 V.
  EXPECT_EQ(c.settings.fullScaleVolts, 1);
  EXPECT_EQ(int{c.samples[1]}, 18);
  EXPECT_EQ(int{c.samples[3]}, 255);
  EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace fenk::convert
