// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode text as the code page 437 bytes that the program reads as typed characters,
// shared by the backends whose keyboards type Unicode (the window and the page).
#pragma once

#include <string>
#include <string_view>

namespace fenk::platform {

// The code page 437 byte for a printable character, or -1 when it has none there.
// Control characters and the glyph-only codes below 32 and 127 give -1.
int cp437FromUnicode(char32_t c);
// The text as code page 437 bytes; characters without one are dropped.
std::string cp437FromUtf8(std::string_view utf8);
// A code page 437 byte as UTF-8: the bytes below 128 as they are, the upper half as
// the characters it shows.
std::string utf8FromCp437(unsigned char byte);

}  // namespace fenk::platform
