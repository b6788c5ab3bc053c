// The PSF loader: both versions, plain and gzip-compressed, and the fonts it refuses.
#include "platform/screen/fonts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Glyph g, row r holds g ^ (r * 17): every glyph differs from its neighbours.
void putGlyphs(Bytes& b, int count, int height) {
  for (int g = 0; g < count; ++g)
    for (int r = 0; r < height; ++r) b.push_back(static_cast<std::uint8_t>(g ^ (r * 17)));
}

Bytes psf1(int height, bool glyphs512) {
  Bytes b = {0x36, 0x04, static_cast<std::uint8_t>(glyphs512 ? 1 : 0),
             static_cast<std::uint8_t>(height)};
  putGlyphs(b, glyphs512 ? 512 : 256, height);
  return b;
}

Bytes psf2(int count, int height, int width) {
  Bytes b;
  put32(b, 0x864AB572u);
  put32(b, 0);
  put32(b, 32);
  put32(b, 0);
  put32(b, static_cast<std::uint32_t>(count));
  put32(b, static_cast<std::uint32_t>(height * ((width + 7) / 8)));
  put32(b, static_cast<std::uint32_t>(height));
  put32(b, static_cast<std::uint32_t>(width));
  putGlyphs(b, count, height * ((width + 7) / 8));
  return b;
}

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
    Font8x8 font = builtinFont();
    std::string error;
    ASSERT_TRUE(loadPsfFont(c.name, font, error)) << error;
    EXPECT_EQ(font[0][0], 0);
    EXPECT_EQ(font[65][3], 65 ^ 51);
    EXPECT_EQ(font[255][7], 255 ^ 119);
  }
}

TEST(PsfFont, RefusesWhatDoesNotFitTheCellsAndKeepsTheFont) {
  test::TestRig rig;
  Bytes truncated = psf2(256, 8, 8);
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
    Font8x8 font = builtinFont();
    std::string error;
    EXPECT_FALSE(loadPsfFont(c.name, font, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(font, builtinFont());
  }
  std::string error;
  Font8x8 font{};
  EXPECT_FALSE(loadPsfFont("missing.psf", font, error));
  EXPECT_EQ(error, "cannot read the font missing.psf");
}

}  // namespace
}  // namespace fenk::platform
