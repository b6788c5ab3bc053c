// SPDX-License-Identifier: GPL-3.0-or-later
// Text between UTF-8 and code page 437.
#include "code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace fenk::convert {

namespace {

// Converts `in` with iconv from `from` to `to`; an input byte iconv cannot take becomes
// `bad` in the output and is passed over.
std::string converted(std::string_view in, const char* to, const char* from, char bad) {
  const iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  std::string source(in);
  char* inPtr = source.data();
  std::size_t inLeft = source.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: a byte of no character, or a character cut at the end; its
    // continuation bytes go with it.
    out += bad;
    do {
      ++inPtr;
      --inLeft;
    } while (inLeft > 0 && (static_cast<unsigned char>(*inPtr) & 0xC0) == 0x80);
  }
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  ::iconv_close(cd);
  return out;
}

// Whether `text` is well-formed UTF-8: no stray continuation byte, no character cut
// short, no overlong form, no surrogate and nothing beyond U+10FFFF.
bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = lead;
    if (length > 1) code &= 0xFFu >> (length + 1);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string toCodePage437(std::string_view utf8) {
  return converted(utf8, "CP437//TRANSLIT", "UTF-8", '?');
}

std::string fromCodePage437(std::string_view cp437) {
  return converted(cp437, "UTF-8", "CP437", '?');
}

std::string textAsUtf8(std::string_view text) {
  if (isUtf8(text)) return std::string(text);
  return converted(text, "UTF-8", "WINDOWS-1252", '?');
}

}  // namespace fenk::convert
