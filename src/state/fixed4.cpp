// Rounding rules of the Fixed4 number type.
#include "state/fixed4.h"

#include <cmath>

namespace fenk::state {

Fixed4 Fixed4::fromDouble(double x) {
  if (std::isnan(x)) return fromRaw(0);
  double scaled = std::nearbyint(x * static_cast<double>(kScale));  // default mode: ties to even
  if (scaled >= 9.2233720368547758e18) return fromRaw(INT64_MAX);
  if (scaled <= -9.2233720368547758e18) return fromRaw(INT64_MIN);
  return fromRaw(static_cast<std::int64_t>(scaled));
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
