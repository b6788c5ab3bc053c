// SPDX-License-Identifier: GPL-3.0-or-later
// Date and time texts, and the host's time source.
#include "platform/clock.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace fenk::platform {

namespace {

class SystemTimeSource final : public TimeSource {
 public:
  LocalTime now() const override {
    using namespace std::chrono;
    auto tp = system_clock::now();
    std::time_t t = system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto cs = duration_cast<milliseconds>(tp.time_since_epoch()).count() % 1000 / 10;
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     static_cast<int>(cs)};
  }
  // The program reads this on every key poll, thousands of times a second in its
  // running loops; the kernel's coarse clock (a few milliseconds' resolution) costs a
  // fifth of the precise one, and no wait of the program is finer than that.
  std::int64_t monotonic_ms() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  std::int64_t monotonic_us() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  }
};

}  // namespace

std::unique_ptr<TimeSource> makeSystemTimeSource() {
  return std::make_unique<SystemTimeSource>();
}

void sleepOnHost_us(std::int64_t us) {
  if (us <= 0) return;
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

std::string formatDateText(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string formatTimeText(const LocalTime& t) {
  // The seconds are rounded from the hundredths; a carry runs on into the minutes
  // and hours, and past midnight the clock reads 00:00:00.
  int total = (t.hour * 60 + t.minute) * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
  total %= 24 * 3600;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

std::string Clock::dateText() const {
  return formatDateText(source_.now());
}
std::string Clock::timeText() const {
  return formatTimeText(source_.now());
}

}  // namespace fenk::platform
