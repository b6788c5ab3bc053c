// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the glyphs from PSF console fonts: Debian's installed ones, or the one
// FENK_FONT names. PSF1 and
// PSF2 are read, gzip-compressed or plain (font_file.h); only fonts of 8 × 8
// glyphs with at least 256 of them fit the 8 × 8 text cells, and the first 256
// glyphs are taken as code page 437 codes 0 … 255.
//
//   PSF1: 0x36 0x04, mode (bit 0: 512 glyphs), bytes per glyph (= height), glyphs
//   PSF2: 0x72 0xB5 0x4A 0x86, then little-endian 32-bit version, header size,
//         flags, glyph count, bytes per glyph, height, width; glyphs at header size
#include "platform/screen/fonts.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/exit_status.h"
#include "platform/screen/font_file.h"

namespace fenk::platform {

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(d[at + k]); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

}  // namespace

bool loadPsfFont(const std::string& path, Font8x8& font, std::string& error) {
  std::vector<std::uint8_t> d;
  if (std::string why = readFontFile(path, d); !why.empty()) {
    error = std::move(why);
    return false;
  }
  std::size_t offset = 0, count = 0, bytesPerGlyph = 0, height = 0, width = 8;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    offset = 4;
    count = (d[2] & 1) ? 512 : 256;
    bytesPerGlyph = height = d[3];
  } else if (d.size() >= 32 && u32(d, 0) == 0x864AB572u) {
    offset = u32(d, 8);
    count = u32(d, 16);
    bytesPerGlyph = u32(d, 20);
    height = u32(d, 24);
    width = u32(d, 28);
  } else {
    error = "the font " + shownValue(path) + " is not a PSF font";
    return false;
  }
  if (width != 8 || height != 8 || bytesPerGlyph != 8) {
    error = "the font " + shownValue(path) + " does not have 8 x 8 glyphs";
    return false;
  }
  if (count < 256 || offset > d.size() || d.size() - offset < 256 * 8) {
    error = "the font " + shownValue(path) + " has fewer than 256 glyphs";
    return false;
  }
  for (std::size_t g = 0; g < 256; ++g)
    for (std::size_t r = 0; r < 8; ++r) font[g][r] = d[offset + g * 8 + r];
  return true;
}

bool loadConsoleFont(const std::string& folder, Font8x8& font, std::string& error) {
  const std::string main = folder + "/" + kConsoleFont;
  const std::string extras = folder + "/" + kConsoleFontExtras;
  Font8x8 glyphs{};
  Font8x8 extraGlyphs{};
  std::string why;
  if (!loadPsfFont(main, glyphs, why) || !loadPsfFont(extras, extraGlyphs, why)) {
    error = "cannot read the console fonts " + shownValue(main) + " and " + kConsoleFontExtras +
            " (Debian package console-data): " + why;
    return false;
  }
  // Code page 437's cent sign, yen sign and right guillemet, which cp865 has not.
  glyphs[0x9B] = extraGlyphs[0xBD];
  glyphs[0x9D] = extraGlyphs[0xBE];
  glyphs[0xAF] = extraGlyphs[0xAF];
  font = glyphs;
  return true;
}

bool loadInstalledFont(Font8x8& font, std::string& error) {
  return loadConsoleFont(FENK_CONSOLE_FONTS, font, error);
}

const Font8x8& installedFont() {
  static const Font8x8 font = [] {
    Font8x8 read{};
    std::string error;
    if (!loadInstalledFont(read, error)) {
      reportToStandardError(std::string(program_invocation_short_name) + ": " + error);
      std::exit(kExitBadUsage);
    }
    return read;
  }();
  return font;
}

}  // namespace fenk::platform
