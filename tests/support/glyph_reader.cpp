// SPDX-License-Identifier: GPL-3.0-or-later
// Text read back from pixels.
#include "support/glyph_reader.h"

#include <optional>

namespace fenk::test {

namespace {

// Packs the 8 bytes of a glyph into one number, byte y at bit y * 8, which GlyphReader uses as its
// lookup key. rowText builds the same number from lit pixels, so the two bit orders must agree:
// the leftmost pixel is bit 7 of its byte.
std::uint64_t key(const std::array<std::uint8_t, 8>& glyph) {
  std::uint64_t bits = 0;
  for (std::size_t y = 0; y < 8; ++y) bits |= std::uint64_t{glyph[y]} << (y * 8);
  return bits;
}

}  // namespace

GlyphReader::GlyphReader(const platform::Font8x8& font) {
  // Counting down lets the lowest code overwrite others with the same glyph.
  for (int c = 255; c >= 1; --c)
    glyphs_[key(font[static_cast<std::size_t>(c)])] = static_cast<char>(c);
  // Set last, so a blank cell reads as a space even if other codes have blank glyphs.
  glyphs_[0] = ' ';
}

std::string GlyphReader::rowText(const platform::ScreenModel& model, int row, int page) const {
  const std::uint8_t* px = model.pageData(page);
  std::string out;
  for (int col = 0; col < platform::kTextColumns; ++col) {
    std::uint64_t bits = 0;
    for (int y = 0; y < 8; ++y) {
      const std::uint8_t* line = px + ((row - 1) * 8 + y) * platform::kScreenWidth + col * 8;
      for (int x = 0; x < 8; ++x)
        if (line[x] != 0) bits |= std::uint64_t{1} << (y * 8 + (7 - x));
    }
    const auto it = glyphs_.find(bits);
    out += it == glyphs_.end() ? '?' : it->second;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string rowText(const platform::Screen& screen, int row, int page) {
  // The reader of the font last asked for, made again only when the font changes.
  thread_local platform::Font8x8 font{};
  thread_local std::optional<GlyphReader> reader;
  if (!reader || font != screen.font()) {
    font = screen.font();
    reader.emplace(font);
  }
  return reader->rowText(screen.model(), row, page);
}

}  // namespace fenk::test
