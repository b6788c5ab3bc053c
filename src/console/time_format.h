// formatTime: a time in milliseconds as the short text with unit that the status
// panel shows (" 500µs", " 2.5ms", " 32.766s"; "µ" is code-page-437 byte 230).
#pragma once

#include <string>

#include "state/fixed4.h"

namespace fenk::console {

// Below 1 ms: t × 1000 in µs, exact to four decimals; below 1000 ms: t in ms, exact;
// from 1000 ms on: t / 1000 in seconds as a double rounded to 15 significant digits.
// The number has a leading blank (or "-"), no zero before the point, no trailing zeros.
std::string formatTime(state::Fixed4 t);

// The number text of a double rounded to 15 significant digits, a following digit of
// 5 or more rounding up; never an exponent.
std::string doubleNumberText(double v);

}  // namespace fenk::console
