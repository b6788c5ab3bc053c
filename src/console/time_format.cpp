// The time formatter: unit choice by exact Fixed4 thresholds, and the two number
// texts behind it (exact four-decimal Fixed4, 15-digit double).
#include "console/time_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "state/number_text.h"

namespace fenk::console {

namespace {

const std::string kMicro = "\xE6s";

}  // namespace

std::string doubleNumberText(double v) {
  if (!std::isfinite(v) || v == 0.0) return " 0";
  const bool negative = v < 0.0;
  // The exact decimal expansion (a double has at most 767 significant digits), so
  // that the rounding looks at the true 16th digit and nothing beyond it.
  std::array<char, 800> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                 std::chars_format::scientific, 766);
  const char* const end = res.ptr;
  const char* e = buf.data();
  while (e < end && *e != 'e') ++e;
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
  // Sixteen significant digits: fifteen kept, the sixteenth decides.
  std::array<char, 16> digits{};
  std::size_t n = 0;
  for (const char* p = buf.data(); p < e && n < digits.size(); ++p)
    if (*p != '.') digits[n++] = *p;
  std::size_t kept = 15;
  if (digits[15] >= '5') {
    std::size_t i = kept;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits[0] = '1';  // 9.99…9 became 10.0…0
      ++exponent;
    } else {
      ++digits[i - 1];
    }
  }
  while (kept > 0 && digits[kept - 1] == '0') --kept;
  // The kept digits stand for 0.d1d2… × 10^(exponent + 1).
  const int pointAt = exponent + 1;
  std::string text(1, negative ? '-' : ' ');
  if (pointAt <= 0) {
    text.append(1, '.').append(static_cast<std::size_t>(-pointAt), '0').append(digits.data(), kept);
  } else if (static_cast<std::size_t>(pointAt) >= kept) {
    text.append(digits.data(), kept).append(static_cast<std::size_t>(pointAt) - kept, '0');
  } else {
    const auto whole = static_cast<std::size_t>(pointAt);
    text.append(digits.data(), whole).append(1, '.').append(digits.data() + whole, kept - whole);
  }
  return text;
}

std::string formatTime(state::Fixed4 t) {
  if (t < state::Fixed4::fromInt(1)) return state::fixed4Text(t * state::kMillisPerSecond) + kMicro;
  if (t < state::kMillisPerSecond) return state::fixed4Text(t) + "ms";
  return doubleNumberText(t.toDouble() / 1000.0) + "s";
}

}  // namespace fenk::console
