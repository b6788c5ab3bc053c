// SPDX-License-Identifier: GPL-3.0-or-later
// The PSF loader: both versions, plain and gzip-compressed, and the fonts it refuses;
// the glyphs made from the two console fonts; and the programs, which read those fonts
// and carry no copy of them.
#include "platform/screen/fonts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The low byte goes first, as the PSF header needs whatever the host's byte order: 0x864AB572 is
// stored as 72 B5 4A 86.
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Glyph g, row r holds g ^ (r * 17): every glyph differs from its neighbours.
void putGlyphs(Bytes& b, int count, int height) {
  // The cast keeps eight bits, so glyph 256 + g repeats the rows of glyph g in the 300 and 512
  // glyph fonts.
  for (int g = 0; g < count; ++g)
    for (int r = 0; r < height; ++r) b.push_back(static_cast<std::uint8_t>(g ^ (r * 17)));
}

Bytes psf1(int height, bool glyphs512) {
  // The version 1 header is four bytes: two of magic, a mode whose bit 0 means 512 glyphs, and the
  // glyph height. The width is not stored because it is fixed at 8.
  Bytes b = {0x36, 0x04, static_cast<std::uint8_t>(glyphs512 ? 1 : 0),
             static_cast<std::uint8_t>(height)};
  putGlyphs(b, glyphs512 ? 512 : 256, height);
  return b;
}

Bytes psf2(int count, int height, int width) {
  Bytes b;
  put32(b, 0x864AB572u);
  put32(b, 0);
  // Eight 32-bit fields make a 32-byte header, so the glyphs begin right behind the last one.
  put32(b, 32);
  put32(b, 0);
  put32(b, static_cast<std::uint32_t>(count));
  // A row takes whole bytes: a width of 9 rounds up to 2, which gives 16 bytes for a glyph 8 rows
  // high.
  put32(b, static_cast<std::uint32_t>(height * ((width + 7) / 8)));
  put32(b, static_cast<std::uint32_t>(height));
  put32(b, static_cast<std::uint32_t>(width));
  putGlyphs(b, count, height * ((width + 7) / 8));
  return b;
}

// ASSERT_TRUE returns from this helper alone and therefore needs a void function; after a failed
// open the calling test still goes on to its own checks.
void writeFile(const std::string& path, const Bytes& b, bool gzip) {
  if (gzip) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    gzwrite(f, b.data(), static_cast<unsigned>(b.size()));
    gzclose(f);
  } else {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
}

TEST(PsfFont, LoadsEightByEightFontsOfBothVersionsPlainOrCompressed) {
  test::TestRig rig;  // for its temporary folder
  struct Case {
    const char* name;
    Bytes data;
    bool gzip;
  } cases[] = {
      {"v1.psf", psf1(8, false), false},
      {"v1-512.psf.gz", psf1(8, true), true},
      {"v2.psf.gz", psf2(256, 8, 8), true},
      {"v2-300.psf", psf2(300, 8, 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.name, c.data, c.gzip);
    Font8x8 font = installedFont();
    std::string error;
    ASSERT_TRUE(loadPsfFont(c.name, font, error)) << error;
    // The probes take the first, a middle and the last of the 256 cells. Row 3 of glyph 65 is 65 ^
    // 3 * 17 = 114, and row 7 of glyph 255 is 255 ^ 7 * 17 = 136.
    EXPECT_EQ(font[0][0], 0);
    EXPECT_EQ(font[65][3], 65 ^ 51);
    EXPECT_EQ(font[255][7], 255 ^ 119);
  }
}

TEST(PsfFont, RefusesWhatDoesNotFitTheCellsAndKeepsTheFont) {
  test::TestRig rig;
  Bytes truncated = psf2(256, 8, 8);
  // The header still promises 256 glyphs, but the last one now has seven of its eight rows.
  truncated.resize(truncated.size() - 1);
  struct Case {
    const char* name;
    Bytes data;
    const char* error;
  } cases[] = {
      {"tall.psf", psf1(16, false), "does not have 8 x 8 glyphs"},
      {"wide.psf", psf2(256, 8, 9), "does not have 8 x 8 glyphs"},
      {"few.psf", psf2(128, 8, 8), "fewer than 256 glyphs"},
      {"short.psf", truncated, "fewer than 256 glyphs"},
      {"text.psf", Bytes{'h', 'e', 'l', 'l', 'o'}, "is not a PSF font"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.name, c.data, false);
    // Starting from the installed font lets the last check of the round show that a refused file
    // leaves the caller's glyphs as they were.
    Font8x8 font = installedFont();
    std::string error;
    EXPECT_FALSE(loadPsfFont(c.name, font, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(font, installedFont());
  }
  std::string error;
  Font8x8 font{};
  EXPECT_FALSE(loadPsfFont("missing.psf", font, error));
  EXPECT_EQ(error, "cannot read the font missing.psf");
}

// Every glyph of a made font, first byte its own number and `mark` in the others.
Bytes markedFont(std::uint8_t mark) {
  // The same header as psf1(8, false) writes.
  Bytes b = {0x36, 0x04, 0, 8};
  for (int g = 0; g < 256; ++g) {
    b.push_back(static_cast<std::uint8_t>(g));
    for (int r = 1; r < 8; ++r) b.push_back(mark);
  }
  return b;
}

TEST(ConsoleFont, TakesCp865WithThreeCellsOfCp850) {
  test::TestRig rig;
  std::filesystem::create_directory("fonts");
  // The marks tell the two files apart: 0x11 in a cell means kConsoleFont, 0x22 means
  // kConsoleFontExtras. Cells 0x9B, 0x9D and 0xAF must come from the extras, taken there from
  // glyphs 0xBD, 0xBE and 0xAF.
  writeFile(std::string("fonts/") + kConsoleFont, markedFont(0x11), true);
  writeFile(std::string("fonts/") + kConsoleFontExtras, markedFont(0x22), true);
  Font8x8 font{};
  std::string error;
  ASSERT_TRUE(loadConsoleFont("fonts", font, error)) << error;
  // Cell, the glyph it must hold: (first row, other rows).
  const struct {
    int cell, first, rest;
  } cells[] = {{0x00, 0x00, 0x11}, {0x41, 0x41, 0x11}, {0x9A, 0x9A, 0x11}, {0x9B, 0xBD, 0x22},
               {0x9C, 0x9C, 0x11}, {0x9D, 0xBE, 0x22}, {0xAE, 0xAE, 0x11}, {0xAF, 0xAF, 0x22},
               {0xBD, 0xBD, 0x11}, {0xFF, 0xFF, 0x11}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(font[static_cast<std::size_t>(c.cell)][0], c.first);
    EXPECT_EQ(font[static_cast<std::size_t>(c.cell)][7], c.rest);
  }
}

TEST(ConsoleFont, NamesBothFontsAndThePackageWhenEitherIsMissing) {
  test::TestRig rig;
  for (const char* present : {"", kConsoleFont, kConsoleFontExtras}) {
    SCOPED_TRACE(present);
    std::filesystem::remove_all("fonts");
    std::filesystem::create_directory("fonts");
    // The first round writes no file; the other two leave out one font each.
    if (*present) writeFile(std::string("fonts/") + present, markedFont(0x11), true);
    Font8x8 font{};
    std::string error;
    EXPECT_FALSE(loadConsoleFont("fonts", font, error));
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The end of the message, which depends on the font that failed, stays open.
    EXPECT_EQ(error.rfind("cannot read the console fonts fonts/cp865-8x8.psf.gz and "
                          "cp850-8x8.psf.gz (Debian package console-data): cannot read the font ",
                          0),
              0u)
        << error;
  }
}

TEST(ConsoleFont, TheProgramsCarryNoCopyOfTheGlyphs) {
  // Glyphs 'A' to 'H' of the installed font, as any table of them would hold them.
  const Font8x8& font = installedFont();
  Bytes run;
  // Eight glyphs of eight rows give a run of 64 bytes, long enough not to turn up in a program by
  // chance.
  for (std::size_t g = 'A'; g <= 'H'; ++g) run.insert(run.end(), font[g].begin(), font[g].end());
  for (const char* binary : {FENK_BINARY, FENK_CONVERT_BINARY, FENK_PRINTVIEW_BINARY}) {
    SCOPED_TRACE(binary);
    std::ifstream in(binary, std::ios::binary);
    ASSERT_TRUE(in);
    // Stream iterators do not convert to bytes, so the braces pick the range constructor and read
    // the whole file.
    const Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Without this an empty read would let the search below pass with nothing searched.
    ASSERT_GT(image.size(), run.size());
    EXPECT_EQ(std::search(image.begin(), image.end(), run.begin(), run.end()), image.end());
  }
}

}  // namespace
}  // namespace fenk::platform
