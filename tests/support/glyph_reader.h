// SPDX-License-Identifier: GPL-3.0-or-later
// Text read back from the pixels of a page: each 8 × 8 cell's lit pixels (any colour
// but 0) looked up among a font's glyphs. A blank cell reads as ' ', a cell that is
// no glyph in a single colour as '?'; where several codes share a glyph, the lowest
// code is read. One table lookup per cell, so that the soak can read the message line
// before every key.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/screen/screen.h"
#include "platform/screen/screen_model.h"

namespace fenk::test {

class GlyphReader {
 public:
  explicit GlyphReader(const platform::Font8x8& font);
  // The text of row `row` (1-based) of `page`, blanks at its end left out.
  std::string rowText(const platform::ScreenModel& model, int row, int page) const;

 private:
  std::unordered_map<std::uint64_t, char> glyphs_;  // the 8 glyph bytes as one number
};

// The text of row `row` (1-based) of `page` of the screen, read with the screen's font.
std::string rowText(const platform::Screen& screen, int row, int page = 0);

}  // namespace fenk::test
