// The program's number texts, as its text files and screens show numbers: a space
// (or "-") and then the digits, with no zero before a decimal point and no trailing
// zeros after it.
#pragma once

#include <string>

#include "state/fixed4.h"

namespace fenk::state {

// A space (or "-") and the decimal digits: numberText(75) = " 75", numberText(-3) = "-3".
std::string numberText(int value);
// A space or "-", then the plain decimal value without trailing zeros, no "0" before
// the point, no point for a whole number: 0.001 → " .001", 1.5 → " 1.5", 0 → " 0".
std::string fixed4Text(Fixed4 value);

}  // namespace fenk::state
