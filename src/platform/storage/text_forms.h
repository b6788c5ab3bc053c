// SPDX-License-Identifier: GPL-3.0-or-later
// How fields and lines are read back from the bytes of the program's text files.
// Pure functions on byte strings; the file channel applies them, and turns number
// fields into values with state/number_text.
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
#include <optional>
#include <string>
#include <string_view>

namespace fenk::platform {

enum class FieldKind { Number, String };

// The next field of `data` from `pos`, which moves past it; nullopt (pos unchanged)
// when the data ends before any character of the field.
std::optional<std::string> readField(std::string_view data, std::size_t& pos, FieldKind kind);
// The rest of the line from `pos`, up to CR, LF or the end; the line end (CR LF, CR
// or LF) is taken. nullopt when pos is at the end of the data.
std::optional<std::string> readLine(std::string_view data, std::size_t& pos);

}  // namespace fenk::platform
