// Text forms and field reading.
#include "platform/storage/text_forms.h"

#include <algorithm>

#include "state/number_text.h"

namespace fenk::platform {

namespace {

__extension__ using U128 = unsigned __int128;

constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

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

}  // namespace

std::string integerText(std::int16_t value) {
  return state::numberText(value) + " ";
}

std::optional<std::string> readField(std::string_view data, std::size_t& pos, FieldKind kind) {
  std::size_t i = pos;
  while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) ++i;
  if (i >= data.size()) return std::nullopt;

  std::string field;
  bool skipAfter = false;
  if (kind == FieldKind::String && data[i] == '"') {
    ++i;
    while (i < data.size() && data[i] != '"') {
      if (data[i] != '\0') field += data[i];
      ++i;
    }
    if (i < data.size()) {
      ++i;  // the closing quote
      skipAfter = true;
    }
  } else {
    for (; i < data.size(); ++i) {
      const char c = data[i];
      if (c == ',' || c == kCr || c == kLf || (c == ' ' && kind == FieldKind::Number)) break;
      if (c != '\0') field += c;
    }
    if (i < data.size()) {
      const char end = data[i++];
      if (end == kCr && i < data.size() && data[i] == kLf) ++i;
      skipAfter = end == ' ';
    }
    if (kind == FieldKind::String)
      while (!field.empty() && field.back() == ' ') field.pop_back();
  }
  if (skipAfter) {
    while (i < data.size() && data[i] == ' ') ++i;
    if (i < data.size() && (data[i] == ',' || data[i] == kLf)) {
      ++i;
    } else if (i < data.size() && data[i] == kCr) {
      ++i;
      if (i < data.size() && data[i] == kLf) ++i;
    }
  }
  pos = i;
  return field;
}

std::optional<std::string> readLine(std::string_view data, std::size_t& pos) {
  if (pos >= data.size()) return std::nullopt;
  std::size_t i = pos;
  while (i < data.size() && data[i] != kCr && data[i] != kLf) ++i;
  std::string line(data.substr(pos, i - pos));
  if (i < data.size() && data[i] == kCr) {
    ++i;
    if (i < data.size() && data[i] == kLf) ++i;
  } else if (i < data.size()) {
    ++i;  // a lone LF
  }
  pos = i;
  return line;
}

std::int16_t numberToInt16(std::string_view text) {
  return static_cast<std::int16_t>(scaledValue(text, 0, INT16_MIN, INT16_MAX));
}

state::Fixed4 numberToFixed4(std::string_view text) {
  return state::Fixed4::fromRaw(scaledValue(text, 4, INT64_MIN, INT64_MAX));
}

}  // namespace fenk::platform
