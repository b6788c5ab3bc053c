// SPDX-License-Identifier: GPL-3.0-or-later
// The number texts, the number readers and the rounding they share. Readers of file
// fields work on the decimal digits exactly; the typed-number reader and the digit
// fields keep the floating-point steps of the program they follow.
#include "state/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace fenk::state {

namespace {

__extension__ using U128 = unsigned __int128;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// ---- reading file fields

// A decimal number as sign, significant digits (no leading zeros) and a power of ten:
// value = digits × 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
};

Decimal parseDecimal(std::string_view t) {
  Decimal d;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.negative = t[i++] == '-';
  bool anyDigit = false;
  std::int64_t fractionDigits = 0;
  for (; i < t.size() && isDigit(t[i]); ++i) {
    anyDigit = true;
    if (!d.digits.empty() || t[i] != '0') d.digits += t[i];
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && isDigit(t[i]); ++i) {
      anyDigit = true;
      ++fractionDigits;
      if (!d.digits.empty() || t[i] != '0') d.digits += t[i];
    }
  }
  if (!anyDigit) return Decimal{};
  std::int64_t exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    std::size_t j = i + 1;
    bool negExp = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) negExp = t[j++] == '-';
    if (j < t.size() && isDigit(t[j])) {
      for (; j < t.size() && isDigit(t[j]); ++j)
        exponent = std::min<std::int64_t>(exponent * 10 + (t[j] - '0'), 1'000'000);
      if (negExp) exponent = -exponent;
    }
  }
  // The digits kept count only from the first non-zero one; a value that was all zeros
  // has no digits.
  d.exponent = exponent - fractionDigits;
  return d;
}

// The value × 10^scale rounded to the nearest integer, ties to even, clamped to [lo, hi].
std::int64_t scaledValue(std::string_view text, int scale, std::int64_t lo, std::int64_t hi) {
  Decimal d = parseDecimal(text);
  if (d.digits.empty()) return 0;
  const std::int64_t e = d.exponent + scale;
  const auto len = static_cast<std::int64_t>(d.digits.size());
  const std::int64_t intLen = len + e;  // digits before the point after scaling
  U128 magnitude = 0;
  bool huge = intLen > 20;
  if (!huge) {
    const std::int64_t keep = std::clamp<std::int64_t>(intLen, 0, len);
    for (std::int64_t k = 0; k < keep; ++k)
      magnitude =
          magnitude * 10 + static_cast<unsigned>(d.digits[static_cast<std::size_t>(k)] - '0');
    for (std::int64_t k = len; k < intLen; ++k) magnitude *= 10;
    if (intLen < len) {
      // Round on the dropped digits: the first one, and whether any after it is non-zero.
      const int first = intLen >= 0 ? d.digits[static_cast<std::size_t>(intLen)] - '0' : 0;
      bool sticky = false;
      for (std::int64_t k = std::max<std::int64_t>(intLen + 1, 0); k < len && !sticky; ++k)
        sticky = d.digits[static_cast<std::size_t>(k)] != '0';
      if (intLen < 0) sticky = true;  // every digit lies below the first dropped place
      if (first > 5 || (first == 5 && (sticky || (magnitude & 1) != 0))) magnitude += 1;
    }
  }
  const U128 limit = d.negative ? static_cast<U128>(-(lo + 1)) + 1 : static_cast<U128>(hi);
  if (huge || magnitude > limit) return d.negative ? lo : hi;
  if (d.negative) return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
  return static_cast<std::int64_t>(magnitude);
}

const std::string kMicro = "\xE6s";

}  // namespace

// ---- rounding and saturation

template <std::signed_integral Int>
Int roundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  // The same integer as std::nearbyint in the default rounding mode, for every double.
  double r = std::floor(x);
  const double d = x - r;
  if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (r <= lo) return std::numeric_limits<Int>::min();
  if (r >= hi) return std::numeric_limits<Int>::max();  // hi may lie just above the range
  return static_cast<Int>(r);
}

template std::int16_t roundHalfEven<std::int16_t>(double);
template int roundHalfEven<int>(double);
template std::int64_t roundHalfEven<std::int64_t>(double);

std::int16_t saturate16(std::int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<std::int16_t>(v);
}

// ---- reading

std::int16_t numberToInt16(std::string_view text) {
  return static_cast<std::int16_t>(scaledValue(text, 0, INT16_MIN, INT16_MAX));
}

Fixed4 numberToFixed4(std::string_view text) {
  return Fixed4::fromRaw(scaledValue(text, 4, INT64_MIN, INT64_MAX));
}

std::int16_t typedNumberToInt16(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != '\0') t += c;
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  double value = 0.0;
  double scale = 0.0;  // 0 before the point, then 0.1, 0.01, …
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (isDigit(c)) {
      if (scale == 0.0) {
        value = value * 10.0 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10.0;
      }
    } else if (c == '.' && scale == 0.0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  return roundHalfEven<std::int16_t>(negative ? -value : value);
}

// ---- writing

std::string numberText(int value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
}

namespace {

__extension__ using UInt128 = unsigned __int128;

// The decimal digits of a magnitude of up to 128 bits.
std::string digitsOf(UInt128 n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return digits;
}

}  // namespace

std::string decimalText(Int128 n, int places) {
  const bool negative = n < 0;
  // The magnitude in unsigned arithmetic: -n of the most negative value does not overflow.
  const auto magnitude =
      negative ? static_cast<UInt128>(0) - static_cast<UInt128>(n) : static_cast<UInt128>(n);
  std::string digits = digitsOf(magnitude);
  if (digits.size() <= static_cast<std::size_t>(places))
    digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(places));
  std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(places));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = negative ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out == "-0" ? "0" : out;
}

std::string fixed4Text(Fixed4 value) {
  const std::int64_t raw = value.raw();
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  const std::uint64_t magnitude =
      raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
  constexpr auto scale = static_cast<std::uint64_t>(Fixed4::kScale);
  const std::uint64_t whole = magnitude / scale;
  const std::uint64_t fraction = magnitude % scale;
  std::string out = raw < 0 ? "-" : " ";
  if (fraction == 0) return out + std::to_string(whole);
  if (whole != 0) out += std::to_string(whole);
  std::string digits = std::to_string(fraction + scale).substr(1);  // four digits
  while (digits.back() == '0') digits.pop_back();
  return out + "." + digits;
}

std::string doubleNumberText(double v) {
  if (!std::isfinite(v) || v == 0.0) return " 0";
  const bool negative = v < 0.0;
  // The exact decimal expansion (a double has at most 767 significant digits), so
  // that the rounding looks at the true 16th digit and nothing beyond it.
  std::array<char, 800> buf{};
  const int length = std::snprintf(buf.data(), buf.size(), "%.766e", std::fabs(v));
  const char* const end = buf.data() + std::clamp(length, 0, static_cast<int>(buf.size()) - 1);
  const char* e = buf.data();
  while (e < end && *e != 'e') ++e;
  // The exponent after "e", with its sign.
  int exponent = 0;
  const char* p = e + 1;
  const bool negativeExponent = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  for (; p < end && isDigit(*p); ++p) exponent = exponent * 10 + (*p - '0');
  if (negativeExponent) exponent = -exponent;
  // Sixteen significant digits: fifteen kept, the sixteenth decides.
  std::array<char, 16> digits{};
  std::size_t n = 0;
  for (const char* q = buf.data(); q < e && n < digits.size(); ++q)
    if (*q != '.') digits[n++] = *q;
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

std::string timeText(Fixed4 t) {
  if (t < Fixed4::fromInt(1)) return fixed4Text(t * kMillisPerSecond) + kMicro;
  if (t < kMillisPerSecond) return fixed4Text(t) + "ms";
  return doubleNumberText(t.toDouble() / 1000.0) + "s";
}

std::string digitField(std::string_view format, double value) {
  int decimals = 0;
  bool point = false;
  for (char c : format) {
    if (c == '.')
      point = true;
    else if (point && c == '#')
      ++decimals;
  }
  if (!std::isfinite(value)) value = 0;
  const bool negative = value < 0;
  // Rounding works on the value's first seven significant decimal digits, the
  // precision of the single-precision numbers the program formats, so that 0.35
  // rounds up although its binary value lies just below.
  const double magnitude = std::min(std::fabs(value), 1e12);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", magnitude);
  std::int64_t digits = buf[0] - '0';
  for (int i = 2; i < 8; ++i) digits = digits * 10 + (buf[i] - '0');
  const int exponent = std::atoi(buf + 9);
  // digits × 10^(exponent − 6) is the magnitude; scale it to units of the last decimal.
  const int p = exponent - 6 + decimals;
  std::int64_t scaled = 0;
  if (p >= 0) {
    scaled = digits;
    for (int i = 0; i < p; ++i) scaled *= 10;
  } else if (p >= -8) {
    std::int64_t q = 1;
    for (int i = 0; i < -p; ++i) q *= 10;
    scaled = digits / q;
    if (2 * (digits % q) >= q) ++scaled;  // a half goes away from zero
  }
  std::int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::string text = negative ? "-" : "";
  text += std::to_string(scaled / unit);
  if (decimals > 0) {
    std::string frac = std::to_string(scaled % unit);
    text += '.';
    text += std::string(static_cast<std::size_t>(decimals) - frac.size(), '0') + frac;
  }
  if (text.size() > format.size()) return "%" + text;
  return std::string(format.size() - text.size(), ' ') + text;
}

}  // namespace fenk::state
