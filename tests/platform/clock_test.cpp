// SPDX-License-Identifier: GPL-3.0-or-later
// Date and time texts as the program shows them.
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace fenk::platform {
namespace {

// Feeds the clock a set moment, so that its texts can be compared exactly. The formatting
// functions are tested directly over tables of times, then once each through a Clock reading this
// source.
class FixedSource final : public TimeSource {
 public:
  explicit FixedSource(LocalTime t) : t_(t) {}
  LocalTime now() const override { return t_; }
  std::int64_t monotonic_ms() const override { return 0; }

 private:
  LocalTime t_;
};

TEST(Clock, DateIsMonthDayYearWithLeadingZeros) {
  // The year is padded to four digits, so 987 becomes 0987.
  const std::pair<LocalTime, const char*> cases[] = {
      {{2026, 12, 21}, "12-21-2026"},
      {{1999, 1, 5}, "01-05-1999"},
      {{987, 7, 4}, "07-04-0987"},
  };
  for (const auto& [t, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(formatDateText(t), text);
  }
  FixedSource source({2031, 12, 21, 9, 5, 7, 62});
  EXPECT_EQ(Clock(source).dateText(), "12-21-2031");
}

TEST(Clock, TimeRoundsTheSecondsFromTheHundredths) {
  struct Case {
    int h, m, s, cs;
    const char* text;
  };
  // Hundredths from 50 up add a second, which carries on: 9:59:59.50 gives 10:00:00, and
  // 23:59:59.50 wraps to 00:00:00, never 24:00:00.
  const Case cases[] = {
      {9, 5, 7, 62, "09:05:08"},   {9, 5, 7, 49, "09:05:07"},   {9, 5, 7, 50, "09:05:08"},
      {0, 0, 0, 0, "00:00:00"},    {9, 59, 59, 50, "10:00:00"}, {23, 59, 59, 50, "00:00:00"},
      {13, 7, 59, 12, "13:07:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatTimeText({2026, 1, 1, c.h, c.m, c.s, c.cs}), c.text);
  }
  FixedSource source({2026, 12, 21, 9, 5, 7, 62});
  EXPECT_EQ(Clock(source).timeText(), "09:05:08");
}

}  // namespace
}  // namespace fenk::platform
