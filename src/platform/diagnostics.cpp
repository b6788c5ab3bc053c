// SPDX-License-Identifier: GPL-3.0-or-later
// Values in messages, escaped and cut; lines on standard error.
#include "platform/diagnostics.h"

#include <cstdint>
#include <iostream>
#include <set>
#include <utility>

namespace fenk::platform {

namespace {

// The length of the well-formed, printable UTF-8 character at the start of `s`, or 0.
std::size_t printableCharacter(std::string_view s) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative and
  // miss every range below. `s` must not be empty, since byte 0 is read unchecked.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b = byte(0);
  if (b >= 0x20 && b < 0x7F) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(k) & 0x3Fu);
  }
  // Indexed by length: the smallest code point that needs n bytes. E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp < 0xA0) return 0;  // the C1 control codes
  return n;
}

std::string escaped(std::string_view value, bool quoted) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (quoted) out += '"';
  std::size_t i = 0;
  while (i < value.size()) {
    const std::size_t n = printableCharacter(value.substr(i));
    // The limit counts bytes of the value, not of the output, where one byte can become four
    // characters. A three-byte character at offset 78 would reach 81, so the cut falls before it.
    if (i + (n > 0 ? n : 1) > kShownValueBytes) break;
    if (n == 0) {
      const auto b = static_cast<std::uint8_t>(value[i]);
      out += "\\x";
      // High half first: 0x1B gives 1 and then B, so \x1B.
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
      continue;
    }
    const char c = value[i];
    // Doubling the backslash keeps a value that literally spells \x1B distinct from the escaped
    // byte.
    if (c == '\\' || (quoted && c == '"')) out += '\\';
    out.append(value.substr(i, n));
    i += n;
  }
  if (quoted) out += '"';
  // Only the break above leaves `i` short of the end. The note follows the closing quote, so it
  // can't be taken for part of the value.
  if (i < value.size()) out += "... (" + std::to_string(value.size()) + " bytes)";
  return out;
}

}  // namespace

std::string shownValue(std::string_view value) {
  return escaped(value, false);
}

std::string quotedValue(std::string_view value) {
  return escaped(value, true);
}

namespace {

// The static inside the function is built on first use, so it exists even for a call made while
// other globals are still being initialized.
std::function<void(const std::string&)>& lineCopy() {
  static std::function<void(const std::string&)> copy;
  return copy;
}

}  // namespace

void reportToStandardError(const std::string& line) {
  std::cout.flush();
  std::cerr << line << std::endl;
  if (lineCopy()) lineCopy()(line);
}

void copyStandardErrorLines(std::function<void(const std::string&)> copy) {
  lineCopy() = std::move(copy);
}

void reportOnceToStandardError(const std::string& line) {
  static std::set<std::string> said;
  // insert reports true only for a line not yet in the set, which keeps each distinct line until
  // the program ends.
  if (said.insert(line).second) reportToStandardError(line);
}

}  // namespace fenk::platform
