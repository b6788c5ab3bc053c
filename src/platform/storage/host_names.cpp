// SPDX-License-Identifier: GPL-3.0-or-later
// Names between code page 437 and UTF-8, through the program's own table of the code
// page (cp437_text.h), the one its screen and keyboards use.
#include "platform/storage/host_names.h"

#include <vector>

#include "platform/input/cp437_text.h"

namespace fenk::platform {

namespace {

bool plainAscii(std::string_view t) {
  for (const char ch : t)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

// The characters of `utf8`; none when it is not well-formed UTF-8 (a stray or cut-off
// byte, an overlong form, a surrogate or a value beyond U+10FFFF).
std::optional<std::vector<char32_t>> characters(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int extra = b < 0x80         ? 0
                      : (b >> 5) == 6  ? 1
                      : (b >> 4) == 14 ? 2
                      : (b >> 3) == 30 ? 3
                                       : -1;
    if (extra < 0 || (extra > 0 && utf8.size() - i <= static_cast<std::size_t>(extra)))
      return std::nullopt;
    char32_t c = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (t & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The code page 437 byte of a character of a name, or −1 when the code page has none.
int nameByte(char32_t c) {
  return c < 0x80 ? static_cast<int>(c) : cp437FromUnicode(c);
}

}  // namespace

std::optional<std::string> cp437NameOf(std::string_view hostName) {
  if (plainAscii(hostName)) return std::string(hostName);
  const auto chars = characters(hostName);
  if (!chars) return std::nullopt;
  std::string out;
  for (const char32_t c : *chars) {
    const int b = nameByte(c);
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

std::string screenNameOf(std::string_view hostName) {
  if (plainAscii(hostName)) return std::string(hostName);
  const auto chars = characters(hostName);
  if (!chars) return std::string(hostName);
  std::string out;
  for (const char32_t c : *chars) {
    const int b = nameByte(c);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string hostNameOf(std::string_view cp437Name) {
  if (plainAscii(cp437Name)) return std::string(cp437Name);
  std::string out;
  for (const char ch : cp437Name) out += utf8FromCp437(static_cast<unsigned char>(ch));
  return out;
}

}  // namespace fenk::platform
