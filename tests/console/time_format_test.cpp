// The time formatter: unit thresholds, exact Fixed4 digits, the 15-digit double
// path for seconds, and values far outside the steps (from files).
#include "console/time_format.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fenk::console {
namespace {

using state::Fixed4;

const std::string kMicro = "\xE6s";

TEST(TimeFormat, PicksTheUnitAndWritesTheNumberText) {
  struct Case {
    std::int64_t raw;  // ten-thousandths of a millisecond
    std::string text;
  } cases[] = {
      {0, " 0" + kMicro},
      {1, " .1" + kMicro},  // 0.0001 ms: no zero before the point
      {10, " 1" + kMicro},
      {500, " 50" + kMicro},
      {5000, " 500" + kMicro},
      {9999, " 999.9" + kMicro},
      {10000, " 1ms"},  // 1.0 itself is shown in ms
      {25000, " 2.5ms"},
      {123450, " 12.345ms"},
      {9999500, " 999.95ms"},
      {9999999, " 999.9999ms"},
      {10000000, " 1s"},  // 1000.0 itself is shown in s
      {10005000, " 1.0005s"},
      {327660000, " 32.766s"},
      {50000000, " 5s"},
      {10000000000000, " 1000000s"},  // 10^9 ms
      {1234567890123456, " 123456789.012346s"},
      {9999999999999999, " 1000000000s"},  // fifteen nines round up into a new digit
      {INT64_MAX, " 922337203685.478s"},
      {-5000, "-500" + kMicro},
      {INT64_MIN, "-922337203685477.5808" + kMicro},  // t × 1000 saturates
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(formatTime(Fixed4::fromRaw(c.raw)), c.text);
  }
}

TEST(TimeFormat, DoubleTextRoundsOnTheSixteenthDigitAndNeverUsesAnExponent) {
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {0.0, " 0"},
      {0.000123, " .000123"},
      {0.1, " .1"},  // 0.1000000000000000055… keeps no trace of the binary error
      {2.675, " 2.675"},
      {123456789012345.4, " 123456789012345"},
      {1e20, " 100000000000000000000"},
      {-1.5, "-1.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(doubleNumberText(c.value), c.text);
  }
}

}  // namespace
}  // namespace fenk::console
