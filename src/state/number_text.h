// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the program writes, reads and rounds them: the texts of integers, Fixed4
// values, doubles and times, the screen's digit fields, the number fields of text
// files and typed numbers read back, and rounding to the nearest integer with ties to
// even, held to a signed range. Every number text of the program comes from here.
//
// The texts have a space (or "-") in front of the digits, no "0" before a decimal
// point, no trailing zeros after it and never an exponent; only the digit fields are
// padded to a width.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/fixed4.h"

namespace fenk::state {

// ---- rounding and saturation

// x to the nearest integer, an exact half to the even one (2.5 → 2, 7.5 → 8, -2.5 → -2),
// held to the range of Int; NaN gives 0. Independent of the floating-point rounding
// mode. Provided for std::int16_t, int and std::int64_t.
template <std::signed_integral Int = int>
Int roundHalfEven(double x);

// The value clamped into the signed 16-bit range: how sums of 16-bit members are stored.
std::int16_t saturate16(std::int64_t v);

// ---- reading

// A number field's text as a value: an optional sign, digits with an optional point
// and an optional exponent (E or D, with an optional sign); the longest such prefix
// counts, text without digits is 0. The decimal value is rounded exactly: fractions
// go to the nearest, ties to even; values beyond the target's range saturate.
std::int16_t numberToInt16(std::string_view text);
Fixed4 numberToFixed4(std::string_view text);

// A number as typed into a dialog line: NUL bytes count for nothing; leading spaces
// and TABs are skipped, then a sign, digits and at most one point are read, and the
// first other character ends the number (no exponent). The digits are summed in double
// arithmetic, rounded to the nearest integer, ties to even, and saturated to 16 bits;
// text without a leading number gives 0.
std::int16_t typedNumberToInt16(std::string_view text);

// ---- writing

// A space (or "-") and the decimal digits: numberText(75) = " 75", numberText(-3) = "-3".
std::string numberText(int value);
// A space or "-", then the plain decimal value without trailing zeros, no "0" before
// the point, no point for a whole number: 0.001 → " .001", 1.5 → " 1.5", 0 → " 0".
std::string fixed4Text(Fixed4 value);
// The whole number `n` divided by 10^places, exactly, as a plain decimal text without
// trailing zeros or a sign place: decimalText(-1500, 3) = "-1.5", decimalText(7, 2) =
// "0.07", decimalText(0, 4) = "0".
std::string decimalText(Int128 n, int places);
// The number text of a double rounded to 15 significant digits, a following digit of
// 5 or more rounding up (on the exact binary value); never an exponent. Zero, NaN and
// the infinities give " 0".
std::string doubleNumberText(double v);

// A time in milliseconds as the short text with unit that the status panel shows
// (" 500µs", " 2.5ms", " 32.766s"; "µ" is code-page-437 byte 230). Below 1 ms: t × 1000
// in µs, exact to four decimals; below 1000 ms: t in ms, exact; from 1000 ms on: t / 1000
// in seconds as a double, through doubleNumberText.
std::string timeText(Fixed4 t);

// The digit field of `format` ("##", "#####", "##.#") holding `value`: rounded half
// away from zero on its decimal digits (judged on the first seven significant digits,
// the precision of the single-precision numbers the program shows), right-aligned,
// "-" before the first digit, "%" in front of a value too wide for the field; a value
// that is not finite shows as 0.
std::string digitField(std::string_view format, double value);

}  // namespace fenk::state
