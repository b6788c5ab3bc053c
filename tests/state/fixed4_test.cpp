// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed4 arithmetic: exact products with ties to even, saturation of outside values.
#include "state/fixed4.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "state/scope_state.h"

namespace fenk::state {
namespace {

// A Fixed4 is a 64-bit count of ten-thousandths, so the tests build values from raw counts and
// compare raw counts, which leaves no room for floating-point tolerance. A product is a × b /
// 10000 in raw terms: 15 × 5000 = 75000 gives 7.5 and goes to the even 8. The last test turns to
// the scope state, whose store, clear and load operations work on the channel chosen by
// `activeChannel`.
TEST(Fixed4, ProductsAreExactAndRoundHalfToEven) {
  struct Case {
    std::int64_t a, b, product;
  } cases[] = {
      {10, 10000000, 10000},        // 0.001 × 1000 = 1 exactly
      {50000, 10000000, 50000000},  // 5 × 1000 (a 5-second host clock)
      {5, 10000, 5},                // 0.0005 × 1
      {5, 5000, 2},                 // 0.00025 → ties to even 0.0002
      {15, 5000, 8},                // 0.00075 → ties to even 0.0008
      {-5, 5000, -2},               // negative tie goes to even too
      {-15, 5000, -8},
      {1, 1, 0},     // 0.00000001 → 0
      {3, 3333, 1},  // 0.00009999 → 0.0001
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
    EXPECT_EQ((Fixed4::fromRaw(c.a) * Fixed4::fromRaw(c.b)).raw(), c.product);
  }
}

TEST(Fixed4, OutsideValuesSaturateInsteadOfOverflowing) {
  Fixed4 big = Fixed4::fromRaw(INT64_MAX);
  // The full product is near 2^126, so it needs more than 64 bits before it is divided and held to
  // the range.
  EXPECT_EQ((big * big).raw(), INT64_MAX);
  // The lower limit is one below -INT64_MAX, so the result is not merely the upper limit negated.
  EXPECT_EQ((big * Fixed4::fromRaw(-INT64_MAX)).raw(), INT64_MIN);
  EXPECT_EQ(Fixed4::fromDouble(1e300).raw(), INT64_MAX);
  EXPECT_EQ(Fixed4::fromDouble(-1e300).raw(), INT64_MIN);
  // NaN compares false with both limits, so range checks alone would not catch it.
  EXPECT_EQ(Fixed4::fromDouble(0.0 / 0.0).raw(), 0);
  EXPECT_EQ(Fixed4::fromInt(INT64_MAX).raw(), INT64_MAX);
}

TEST(Fixed4, FromDoubleRoundsHalfToEvenAndComparesExactly) {
  EXPECT_EQ(Fixed4::fromDouble(0.00025).raw(), 2);  // 2.5 ten-thousandths
  EXPECT_EQ(Fixed4::fromDouble(0.001).raw(), 10);
  EXPECT_EQ(Fixed4::fromInt(-3).raw(), -30000);
  EXPECT_LT(Fixed4::fromRaw(9999), Fixed4::fromInt(1));
  EXPECT_EQ(Fixed4::fromDouble(0.001), timeStepTable[0]);
  EXPECT_DOUBLE_EQ(Fixed4::fromRaw(12345).toDouble(), 1.2345);
}

TEST(ScopeState, ActiveChannelOperationsPickChannelTwoForAnyOtherValue) {
  auto s = std::make_unique<ScopeState>();
  s->current.fullScaleVolts = 20;
  // Only 1 means channel one; 7 falls to channel two, and channel one keeps its default scale.
  s->activeChannel = 7;
  storeCurrentSettings(*s);
  EXPECT_EQ(s->ch2Settings.fullScaleVolts, 20);
  EXPECT_EQ(s->ch1Settings.fullScaleVolts, 1);
  s->ch2Samples[32766] = 9;
  clearActiveSamples(*s);
  // Clearing zeroes the samples but keeps their number, and index 32766 is the last one.
  EXPECT_EQ(s->ch2Samples.size(), 32767u);
  EXPECT_EQ(s->ch2Samples[32766], 0);
  s->activeChannel = 1;
  s->ch1Settings.bufferLast = 4095;
  loadCurrentSettings(*s);
  EXPECT_EQ(s->current.bufferLast, 4095);
}

}  // namespace
}  // namespace fenk::state
