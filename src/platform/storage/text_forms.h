// The text forms of the program's text files: how an integer, a Fixed4 and a string
// are written as lines, and how fields and lines are read back from the bytes of a
// file. Pure functions on byte strings; the file channel applies them.
//
// Field rules (readField):
//   - spaces and TABs before a field are skipped; a field that would start at the end
//     of the data is no field (the read fails);
//   - a number field ends at a space, a comma, CR, LF or the end; a string field at a
//     comma, CR, LF or the end, unless it starts with a double quote: then it runs to
//     the next double quote, across line ends;
//   - the character that ends a field is taken with it, and an LF right after an
//     ending CR too; when the field ended at a space or a closing quote, spaces after
//     it are skipped and a comma or line end (CR LF, CR or LF) that follows is taken;
//   - NUL bytes are dropped from a field; an unquoted string loses trailing spaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/fixed4.h"

namespace fenk::platform {

// " 5\r\n"-style line bodies (without CR LF): numberText and one space.
std::string integerText(std::int16_t value);

enum class FieldKind { Number, String };

// The next field of `data` from `pos`, which moves past it; nullopt (pos unchanged)
// when the data ends before any character of the field.
std::optional<std::string> readField(std::string_view data, std::size_t& pos, FieldKind kind);
// The rest of the line from `pos`, up to CR, LF or the end; the line end (CR LF, CR
// or LF) is taken. nullopt when pos is at the end of the data.
std::optional<std::string> readLine(std::string_view data, std::size_t& pos);

// A number field's text as a value: an optional sign, digits with an optional point
// and an optional exponent (E or D, with an optional sign); the longest such prefix
// counts, text without digits is 0. Fractions round to the nearest, ties to even;
// values beyond the target's range saturate.
std::int16_t numberToInt16(std::string_view text);
state::Fixed4 numberToFixed4(std::string_view text);

}  // namespace fenk::platform
