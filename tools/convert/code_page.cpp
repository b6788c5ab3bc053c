// SPDX-License-Identifier: GPL-3.0-or-later
// Text between UTF-8 and code page 437.
#include "code_page.h"

#include <iconv.h>

#include <cerrno>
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

}  // namespace

std::string toCodePage437(std::string_view utf8) {
  return converted(utf8, "CP437//TRANSLIT", "UTF-8", '?');
}

std::string fromCodePage437(std::string_view cp437) {
  return converted(cp437, "UTF-8", "CP437", '?');
}

}  // namespace fenk::convert
