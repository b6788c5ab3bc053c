// SPDX-License-Identifier: GPL-3.0-or-later
// Text between the host's UTF-8 and code page 437, the code page fenk shows its
// descriptions in, and other programs' Latin-1 text into UTF-8, through iconv.
#pragma once

#include <string>
#include <string_view>

namespace fenk::convert {

// `utf8` in code page 437, one byte per character: a character the code page lacks
// becomes its nearest form (iconv's transliteration: "€" becomes "EUR") or "?", and so
// does a byte that is no part of a UTF-8 character.
std::string toCodePage437(std::string_view utf8);

// `cp437` (fenk's bytes of a description) in UTF-8.
std::string fromCodePage437(std::string_view cp437);

// Text of another program in UTF-8: well-formed UTF-8 as it is, any other text read as
// Windows-1252 (Latin-1 as Windows writes it: "\xB5s" is "µs"), a byte of no character
// there becoming "?".
std::string textAsUtf8(std::string_view text);

}  // namespace fenk::convert
