// SPDX-License-Identifier: GPL-3.0-or-later
// Rounding rules of the Fixed4 number type.
#include "state/fixed4.h"

#include "state/number_text.h"

namespace fenk::state {

Fixed4 Fixed4::fromDouble(double x) {
  return fromRaw(roundHalfEven<std::int64_t>(x * static_cast<double>(kScale)));
}

Fixed4 operator*(Fixed4 a, Fixed4 b) {
  Int128 p = Int128(a.raw_) * b.raw_;
  Int128 q = p / Fixed4::kScale;
  Int128 r = p % Fixed4::kScale;  // same sign as p
  // Round to nearest, ties to even.
  Int128 twice = r < 0 ? -2 * r : 2 * r;
  if (twice > Fixed4::kScale || (twice == Fixed4::kScale && (q & 1) != 0)) q += (p < 0 ? -1 : 1);
  return Fixed4::fromRaw(Fixed4::saturate(q));
}

}  // namespace fenk::state
