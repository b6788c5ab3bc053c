// Number texts of integers and Fixed4 values.
#include "state/number_text.h"

#include <cstdint>

namespace fenk::state {

std::string numberText(int value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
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

}  // namespace fenk::state
