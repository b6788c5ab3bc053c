// The 8 × 8 code page 437 glyphs: the built-in table, made at build time from
// Debian's console fonts, and a loader for another PSF font (FENK_FONT).
#pragma once

#include <string>

#include "platform/screen/screen_model.h"

namespace fenk::platform {

const Font8x8& builtinFont();
// Reads a PSF1 or PSF2 font of 8 × 8 glyphs (gzip-compressed or not) with at least
// 256 glyphs. False with a message when the file is unusable.
bool loadPsfFont(const std::string& path, Font8x8& font, std::string& error);

}  // namespace fenk::platform
