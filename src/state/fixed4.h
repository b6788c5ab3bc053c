// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed4: the program's number type for time values, a signed 64-bit count of
// ten-thousandths (N stands for N / 10000). Products are formed in 128 bits and
// rounded to the nearest, ties to even; every result saturates at the 64-bit
// range instead of overflowing, so values that arrive from files can never make
// the arithmetic undefined.
#pragma once

#include <compare>
#include <cstdint>

namespace fenk::state {

__extension__ using Int128 = __int128;

class Fixed4 {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Fixed4() = default;

  // The raw count N of ten-thousandths.
  static constexpr Fixed4 fromRaw(std::int64_t raw) {
    Fixed4 f;
    f.raw_ = raw;
    return f;
  }
  // n × 10000, exact for every 16-bit (and every 32-bit) integer.
  static constexpr Fixed4 fromInt(std::int64_t n) { return fromRaw(saturate(Int128(n) * kScale)); }
  // x × 10000 to the nearest integer, ties to even; NaN gives 0, out of range saturates.
  static Fixed4 fromDouble(double x);

  constexpr std::int64_t raw() const { return raw_; }
  double toDouble() const { return static_cast<double>(raw_) / static_cast<double>(kScale); }

  // a × b, the 128-bit product divided by 10000, rounded to the nearest, ties to even.
  friend Fixed4 operator*(Fixed4 a, Fixed4 b);

  friend constexpr bool operator==(Fixed4 a, Fixed4 b) = default;
  friend constexpr auto operator<=>(Fixed4 a, Fixed4 b) = default;

  static constexpr std::int64_t saturate(Int128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(v);
  }

 private:
  std::int64_t raw_ = 0;
};

// Milliseconds per second, shared by data logging and the time formatter.
inline constexpr Fixed4 kMillisPerSecond = Fixed4::fromInt(1000);

}  // namespace fenk::state
