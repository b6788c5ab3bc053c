// SPDX-License-Identifier: GPL-3.0-or-later
// Number texts, number readers and rounding: each behaviour as a table of inputs and
// the exact text or value they give, through one helper.
#include "state/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fenk::state {
namespace {

// Checks rounding, number readers and number texts against tables that pair an input with its one
// exact result. Most tests hand a Rows table and a function to expectRows, which calls the
// function on each input and names that input when a row fails; a function whose arguments or
// result do not fit is wrapped in a lambda. The tables concentrate on edges: ties, both ends of a
// range, NaN, infinities, and empty or broken text. Two tie rules appear side by side:
// roundHalfEven and the readers go to the even neighbour, while doubleNumberText and digitField do
// not.
template <class Input, class Output>
using Rows = std::vector<std::pair<Input, Output>>;

// Every row's input through `f` gives exactly the row's expected result.
template <class Input, class Output, class Function>
void expectRows(const Rows<Input, Output>& rows, Function f) {
  for (const auto& [input, expected] : rows) {
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_EQ(f(input), expected);
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The escape ends at the s, which is no hex digit, so this is the single byte 0xE6 followed by an
// s.
const std::string kMicro = "\xE6s";

// ---- rounding and saturation

TEST(NumberRounding, HalvesGoToTheEvenNeighbour) {
  // The double below 0.5 is here because adding 0.5 to it gives exactly 1.0, so a rounding built
  // on floor(x + 0.5) would return 1 instead of 0.
  const Rows<double, int> rows = {
      {2.5, 2},
      {3.5, 4},
      {7.5, 8},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {-2.5, -2},
      {-3.5, -4},
      {2.4999999999999996, 2},    // just below the half
      {2.5000000000000004, 3},    // just above it
      {0.49999999999999994, 0},   // the double below 0.5
      {-0.49999999999999994, 0},  // x − floor(x) rounds onto the half here
      {-1.25, -1},
      {-1.75, -2},
      {0.0, 0},
      {-0.0, 0},
      {1e9 + 0.5, 1000000000},
  };
  expectRows(rows, roundHalfEven<int>);
}

TEST(NumberRounding, ResultsAreHeldToTheTargetRangeAndNaNGivesZero) {
  // Rounding and limit work together: 32766.5 goes to the even 32766, while 32767.5 would go to
  // 32768 and is held at 32767. NaN needs its own answer, since it fails every comparison with a
  // limit and converting it to an integer is undefined.
  const Rows<double, std::int16_t> to16 = {
      {32766.5, 32766},   {32767.5, 32767},   {70000, 32767},     {-1e9, -32768},
      {-32768.5, -32768}, {-32769.5, -32768}, {kInf, 32767},      {-kInf, -32768},
      {kNaN, 0},          {12.5, 12},         {-32767.6, -32768},
  };
  expectRows(to16, roundHalfEven<std::int16_t>);
  const Rows<double, int> toInt = {
      {2147483646.5, 2147483646}, {2147483647.4, INT32_MAX}, {2147483647.5, INT32_MAX},
      {-2147483648.5, INT32_MIN}, {1e300, INT32_MAX},        {-1e300, INT32_MIN},
      {kInf, INT32_MAX},          {-kInf, INT32_MIN},        {kNaN, 0},
  };
  expectRows(toInt, roundHalfEven<int>);
  // INT64_MAX has no double of its own and becomes 2^63, so a check that x is not above the
  // converted limit would let 2^63 through to an undefined conversion. From 2^52 on doubles have
  // no fraction, and 4503599627370497 (2^52 + 1) must come back unchanged; adding 0.5 to it would
  // already round to the next even number.
  const Rows<double, std::int64_t> to64 = {
      {9.2233720368547758e18, INT64_MAX},  // 2^63, one above the range
      {-9.2233720368547758e18, INT64_MIN},
      {9.2233720368547748e18, 9223372036854774784},  // the double below 2^63
      {2251799813685248.5, 2251799813685248},        // 2^51 + 0.5: ties to even
      {2251799813685249.5, 2251799813685250},
      {4503599627370497.0, 4503599627370497},
      {1e300, INT64_MAX},
      {-kInf, INT64_MIN},
      {kNaN, 0},
  };
  expectRows(to64, roundHalfEven<std::int64_t>);
}

TEST(NumberRounding, AgreesWithNearbyintInTheDefaultModeOnEveryDouble) {
  std::vector<double> inputs;
  // Steps of an eighth from -500 to 500 are exact in binary, so each half in that range is a true
  // tie.
  for (int k = -4000; k <= 4000; ++k) inputs.push_back(k / 8.0);
  // The seed is fixed and the standard defines this generator's sequence, so a failing input comes
  // up again on the next run.
  std::mt19937_64 bits(20260101);
  for (int k = 0; k < 20000; ++k) {
    // Doubles of every exponent, and ones near small halves.
    const std::uint64_t b = bits();
    double x;
    static_assert(sizeof x == sizeof b);
    // Copying the bytes is the defined way to read an integer's bits as a double; the
    // static_assert above guards the equal sizes.
    std::memcpy(&x, &b, sizeof x);
    inputs.push_back(x);
    // Takes a multiple of one half from -50 to 49.5 and moves it by one double, up or down by the
    // lowest random bit, to land right beside the ties and whole numbers.
    inputs.push_back(
        std::nextafter(static_cast<double>(k % 200) / 2.0 - 50.0, b & 1 ? kInf : -kInf));
  }
  for (double x : inputs) {
    if (std::isnan(x)) continue;
    SCOPED_TRACE(testing::Message() << std::hexfloat << x);
    // The clamp to 1e18 either way keeps infinities and huge values inside the 64-bit range,
    // without which the cast of r would be undefined. nearbyint follows the current rounding mode,
    // which by default sends ties to even.
    const double r = std::nearbyint(std::clamp(x, -1e18, 1e18));
    EXPECT_EQ(roundHalfEven<std::int64_t>(std::clamp(x, -1e18, 1e18)),
              static_cast<std::int64_t>(r));
  }
}

TEST(NumberRounding, Saturate16ClampsSumsIntoTheSixteenBitRange) {
  // The limit has to come before the narrowing: 70000 cut to sixteen bits would be 70000 - 65536 =
  // 4464, not 32767.
  const Rows<std::int64_t, std::int16_t> rows = {
      {70000, 32767},   {32767, 32767}, {32768, 32767},      {-32768, -32768},
      {-32769, -32768}, {890, 890},     {INT64_MIN, -32768}, {0, 0},
  };
  expectRows(rows, saturate16);
}

// ---- reading

TEST(NumberFields, IntegersRoundHalfToEvenAndSaturate) {
  // The longest valid prefix counts: 12abc gives 12, and 1e gives 1 because an exponent without
  // digits is dropped. D works as an exponent letter like E. The exponent is applied before
  // rounding, so 1E-9 gives 0, and one as large as 99999999 must saturate rather than overflow.
  const Rows<std::string, std::int16_t> rows = {
      {"888", 888},       {"+7", 7},
      {"-1", -1},         {"1E3", 1000},
      {"1e3", 1000},      {"2.5", 2},
      {"3.5", 4},         {"-2.5", -2},
      {"1.5", 2},         {".5", 0},
      {"0.51", 1},        {"2.4999", 2},
      {"99999", 32767},   {"-99999", -32768},
      {"32767.5", 32767}, {"1E99999999", 32767},
      {"-1D9", -32768},   {"1E-9", 0},
      {"12abc", 12},      {"1e", 1},
      {"abc", 0},         {"", 0},
      {"-", 0},           {".", 0},
      {"&H10", 0},        {"000042", 42},
      {"4.2E1", 42},      {"0.0000000000000000000000001E25", 1},
  };
  expectRows(rows, numberToInt16);
  // The lower end: one below it saturates, as one above the upper end does.
  expectRows(Rows<std::string, std::int16_t>{{"-32768", -32768}, {"-32769", -32768}},
             numberToInt16);
}

TEST(NumberFields, Fixed4RoundsBeyondFourDecimalsHalfToEven) {
  // The results are raw values, ten-thousandths of one. 0.00025 is 2.5 of them and goes to 2,
  // 0.00035 is 3.5 and goes to 4. The ties are those of the decimal digits, and the nineteen-digit
  // row must survive whole; a detour through double would lose both.
  const Rows<std::string, std::int64_t> rows = {
      {".001", 10},
      {"0.00015", 2},
      {"0.00025", 2},
      {"0.00035", 4},
      {"0.000050000001", 1},
      {"-0.00015", -2},
      {"1E-4", 1},
      {"1000", 10000000},
      {"5E3", 50000000},
      {"123456789012345.6789", 1234567890123456789},
      {"1E30", INT64_MAX},
      {"-1E30", INT64_MIN},
      {"-922337203685477.5808", INT64_MIN},
      {"922337203685477.58075", INT64_MAX},
      {"x", 0},
  };
  expectRows(rows, [](const std::string& text) { return numberToFixed4(text).raw(); });
}

TEST(TypedNumbers, AreReadAsADecimalPrefixRoundedHalfToEven) {
  // Leading blanks and tabs are skipped. Unlike numberToInt16, this reader stops at an E, so 1E3
  // is 1 here and 1000 there. The NUL row splits its literal because \02 would be read as one
  // octal escape, and passes the length 3 because a plain C string would end at the NUL.
  const Rows<std::string, std::int16_t> rows = {
      {"", 0},
      {"7", 7},
      {"42", 42},
      {"-3", -3},
      {".5", 0},
      {"1.", 1},
      {"2.5", 2},
      {"3.5", 4},
      {"-3.5", -4},
      {"2.5000001", 3},
      {"7a", 7},
      {"a7", 0},
      {" 9", 9},
      {"\t 9", 9},
      {"+8", 8},
      {"-", 0},
      {"1.2.3", 1},
      {"1E3", 1},  // no exponent
      {std::string("4\0"
                   "2",
                   3),
       42},  // NUL counts for nothing
      {"99999999", 32767},
      {"-99999999", -32768},
  };
  expectRows(rows, typedNumberToInt16);
}

// ---- writing

TEST(NumberTexts, IntegersHaveASignPlaceAndNoPadding) {
  // A number that is not negative gets a blank where the minus would stand. INT32_MIN is included
  // because its magnitude does not fit an int, so negating it first would overflow.
  const Rows<int, std::string> rows = {
      {75, " 75"},       {-3, "-3"},         {0, " 0"},
      {32767, " 32767"}, {-32768, "-32768"}, {INT32_MIN, "-2147483648"},
  };
  expectRows(rows, numberText);
}

TEST(NumberTexts, Fixed4ValuesAreExactWithoutSurplusZeros) {
  // A raw value of 10 is 0.001 and is written without the zero before the point; a whole value
  // drops the point too. INT64_MIN has a magnitude one above INT64_MAX and must still show its
  // last digit, 8.
  const Rows<std::int64_t, std::string> rows = {
      {10, " .001"},
      {200, " .02"},
      {5000, " .5"},
      {1, " .0001"},
      {10000, " 1"},
      {15000, " 1.5"},
      {12345, " 1.2345"},
      {0, " 0"},
      {10000000, " 1000"},
      {-2500, "-.25"},
      {-10001, "-1.0001"},
      {INT64_MAX, " 922337203685477.5807"},
      {INT64_MIN, "-922337203685477.5808"},
  };
  expectRows(rows, [](std::int64_t raw) { return fixed4Text(Fixed4::fromRaw(raw)); });
}

TEST(NumberTexts, DecimalsOfWholeNumbersAreExactToAllTheirPlaces) {
  struct Row {
    Int128 n;
    int places;
    std::string text;
  };
  // Built from two halves because shifting 1 by 127 would run into the sign bit; 2^126 - 1 + 2^126
  // never leaves the range.
  const Int128 max = (Int128{1} << 126) - 1 + (Int128{1} << 126);  // 2^127 - 1
  // Unlike the texts above, these have no sign place and keep the zero before the point: 7 with
  // two places is 0.07. Surplus zeros go, so 120 with one place is 12.
  const Row rows[] = {
      {-1500, 3, "-1.5"},
      {7, 2, "0.07"},
      {0, 4, "0"},
      {-5, 8, "-0.00000005"},
      {120, 1, "12"},
      {max, 0, "170141183460469231731687303715884105727"},
      {-max - 1, 7, "-17014118346046923173168730371588.4105728"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(decimalText(r.n, r.places), r.text);
  }
}

TEST(NumberTexts, DoublesRoundOnTheSixteenthDigitAndNeverUseAnExponent) {
  // Fifteen digits are kept. 1234567890123445 has sixteen, so its final 5 lifts the 4 before it
  // and a zero fills the place. NaN and infinity are written as zero. The smallest double must
  // give the digits of its real value, 494065645841247, not the 5 of its short form.
  const Rows<double, std::string> rows = {
      {0.0, " 0"},
      {kNaN, " 0"},
      {kInf, " 0"},
      {0.000123, " .000123"},
      {0.1, " .1"},  // 0.1000000000000000055… keeps no trace of the binary error
      {0.30000000000000004, " .3"},
      {2.675, " 2.675"},
      {123456789012345.4, " 123456789012345"},
      // Exactly …445 in binary: the digit 5 rounds up, not to the even neighbour.
      {1234567890123445.0, " 1234567890123450"},
      {1e20, " 100000000000000000000"},
      {-1.5, "-1.5"},
      {5e-324, " ." + std::string(323, '0') + "494065645841247"},  // the exact expansion
  };
  expectRows(rows, doubleNumberText);
}

TEST(TimeTexts, PickTheUnitAndWriteTheNumberText) {
  // The unit is chosen before the number is rounded: 9999 is 0.9999 ms, so it stays below 1 ms and
  // becomes 999.9 of the smaller unit. Negative times are below the first limit however large they
  // are, which is why INT64_MIN keeps the smallest unit. In seconds the text is cut to fifteen
  // digits, as for doubles.
  const Rows<std::int64_t, std::string> rows = {
      // ten-thousandths of a millisecond
      {0, " 0" + kMicro},
      {1, " .1" + kMicro},  // 0.0001 ms: no zero before the point
      {10, " 1" + kMicro},
      {500, " 50" + kMicro},
      {5000, " 500" + kMicro},
      {9999, " 999.9" + kMicro},
      {10000, " 1ms"},  // 1.0 itself is shown in ms
      {25000, " 2.5ms"},
      {123450, " 12.345ms"},
      {9999500, " 999.95ms"},
      {9999999, " 999.9999ms"},
      {10000000, " 1s"},  // 1000.0 itself is shown in s
      {10005000, " 1.0005s"},
      {327660000, " 32.766s"},
      {50000000, " 5s"},
      {10000000000000, " 1000000s"},  // 10^9 ms
      {1234567890123456, " 123456789.012346s"},
      {9999999999999999, " 1000000000s"},  // fifteen nines round up into a new digit
      {INT64_MAX, " 922337203685.478s"},
      {-5000, "-500" + kMicro},
      {INT64_MIN, "-922337203685477.5808" + kMicro},  // t × 1000 saturates
  };
  expectRows(rows, [](std::int64_t raw) { return timeText(Fixed4::fromRaw(raw)); });
}

TEST(DigitFields, FormatAsTheFieldDescribes) {
  // A minus takes up one of the digit places, so -9 fits ## but -10 does not, and a number too
  // wide is written in full after a percent sign. Width is judged after rounding: 99.96 becomes
  // 100.0 and no longer fits. Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The
  // float nearest 0.35 must still give 0.4, though rounding its exact binary value would give 0.3.
  const Rows<std::pair<std::string, double>, std::string> rows = {
      {{"##", 5}, " 5"},
      {{"##", 50}, "50"},
      {{"##", -9}, "-9"},
      {{"##", 0}, " 0"},
      {{"##", 100}, "%100"},
      {{"##", -10}, "%-10"},
      {{"##", 2.5}, " 3"},
      {{"##", -2.5}, "-3"},
      {{"##", kNaN}, " 0"},
      {{"##", -kInf}, " 0"},
      {{"##", 1e15}, "%1000000000000"},  // held to 10^12
      {{"#####", 500}, "  500"},
      {{"#####", 32767}, "32767"},
      {{"#####", 32767.5}, "32768"},
      {{"#####", -32768}, "%-32768"},
      {{"##.#", 0.5}, " 0.5"},
      {{"##.#", 0.1}, " 0.1"},
      {{"##.#", 1}, " 1.0"},
      {{"##.#", 5}, " 5.0"},
      {{"##.#", -0.5}, "-0.5"},
      {{"##.#", -9.9}, "-9.9"},
      {{"##.#", -10}, "%-10.0"},
      {{"##.#", 0.25}, " 0.3"},
      {{"##.#", -0.25}, "-0.3"},
      {{"##.#", static_cast<float>(0.35)}, " 0.4"},  // just below 0.35 in binary
      {{"##.#", static_cast<float>(2.45)}, " 2.5"},
      {{"##.#", 99.96}, "%100.0"},
      {{"##.#", 3276.7}, "%3276.7"},
  };
  expectRows(rows, [](const std::pair<std::string, double>& in) {
    return digitField(in.first, in.second);
  });
}

}  // namespace
}  // namespace fenk::state
