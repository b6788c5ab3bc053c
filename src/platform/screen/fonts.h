// SPDX-License-Identifier: GPL-3.0-or-later
// The 8 × 8 code page 437 glyphs: read at start from Debian's installed console fonts
// (console-data), or from another PSF font (FENK_FONT). No glyph table is built into
// the programs: the console fonts are under a licence of their own, and the programs
// read them as data.
#pragma once

#include <string>

#include "platform/screen/screen_model.h"

namespace fenk::platform {

// The console fonts the glyphs come from, in `folder`: cp865-8x8 is code page 437 but
// for cells 0x9B, 0x9D and 0xAF, and those three come from cells 0xBD, 0xBE and 0xAF
// of cp850-8x8.
inline constexpr const char* kConsoleFont = "cp865-8x8.psf.gz";
inline constexpr const char* kConsoleFontExtras = "cp850-8x8.psf.gz";

// Reads the code page 437 glyphs from the two console fonts in `folder`. False with a
// message that names the fonts and the package that installs them when either cannot
// be read.
bool loadConsoleFont(const std::string& folder, Font8x8& font, std::string& error);

// The same from the folder the console fonts are installed in.
bool loadInstalledFont(Font8x8& font, std::string& error);

// The installed glyphs, read on the first call, for the headless platforms of the
// companion tools, the tests, the benchmarks and the fuzz targets. A process that cannot
// read them ends there: the message on standard error and exit status 2.
const Font8x8& installedFont();

// Reads a PSF1 or PSF2 font of 8 × 8 glyphs (gzip-compressed or not) with at least
// 256 glyphs. False with a message when the file is unusable.
bool loadPsfFont(const std::string& path, Font8x8& font, std::string& error);

}  // namespace fenk::platform
