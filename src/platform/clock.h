// SPDX-License-Identifier: GPL-3.0-or-later
// Clock: the date and time of day as the program shows them, a monotonic millisecond
// count for waits, and a finer monotonic microsecond count for the short pacing of
// hardware polls and the simulated adapter. The time source is a seam so tests can fix
// the time.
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
  // A monotonic count in microseconds. It need not agree with monotonic_ms (the host's
  // millisecond count is the kernel's coarse clock); only differences of one count are
  // meaningful. The default follows monotonic_ms.
  virtual std::int64_t monotonic_us() const { return monotonic_ms() * 1000; }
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
  std::int64_t monotonic_us() const { return source_.monotonic_us(); }

 private:
  const TimeSource& source_;
};

// Sleeps about `us` microseconds on the host (the backends' short pauses).
void sleepOnHost_us(std::int64_t us);

// The date and time texts for a given moment.
std::string formatDateText(const LocalTime& t);
std::string formatTimeText(const LocalTime& t);

}  // namespace fenk::platform
