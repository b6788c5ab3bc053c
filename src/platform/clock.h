// Clock: the date and time of day as the program shows them, and a monotonic
// millisecond count for waits. The time source is a seam so tests can fix the time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fenk::platform {

struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual LocalTime now() const = 0;
  virtual std::int64_t monotonic_ms() const = 0;
};

// The host's local time and steady clock.
std::unique_ptr<TimeSource> makeSystemTimeSource();

class Clock {
 public:
  explicit Clock(const TimeSource& source) : source_(source) {}
  // ‹mm-dd-yyyy›
  std::string dateText() const;
  // ‹hh:mm:ss›, the seconds rounded from the hundredths (50 and more round up).
  std::string timeText() const;
  std::int64_t monotonic_ms() const { return source_.monotonic_ms(); }

 private:
  const TimeSource& source_;
};

// The date and time texts for a given moment.
std::string formatDateText(const LocalTime& t);
std::string formatTimeText(const LocalTime& t);

}  // namespace fenk::platform
