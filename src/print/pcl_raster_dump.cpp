// SPDX-License-Identifier: GPL-3.0-or-later
// The LaserJet raster dump. Each screen column x becomes one raster row: the pixels
// (x, 279) … (x, 0) in 35 groups of eight rows, each group a 16-bit word in which the
// pixel (x, 8g + b) owns the bits 2b and 2b + 1, sent high byte first. So the dots of
// a raster row, left to right, are y = 279, 279, 278, 278, … 0, 0.
//
// The job: ESC "*t" dpi "R"; per column ESC "*r0A" ESC "*b70W" + 70 bytes + ESC "*rB"
// + ESC "*p+1Y" (or "+0Y" for the compressed printout), 91 bytes; then FF.
#include "print/pcl_raster_dump.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "state/number_text.h"

namespace fenk::print {

namespace {

constexpr int kColumns = 640;
constexpr int kGroups = 35;  // 280 pixel rows
constexpr int kRowDataBytes = 2 * kGroups;
constexpr char kEsc = 27;

// The data bytes of every raster row, byte k of the row for column x at k × 640 + x,
// built from the drawing page's pixel rows (the pixels readPixel gives) a row at a
// time: pixel row y sets the same two bits of the same byte in every column, so the
// inner loop runs along the row.
std::vector<std::uint8_t> rasterBytes(const platform::ScreenModel& model) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kRowDataBytes) * kColumns, 0);
  const std::uint8_t* page = model.pageData(model.drawPage());
  for (int y = 0; y < 8 * kGroups; ++y) {
    const int g = y / 8, b = y % 8;
    // Bits 2b and 2b + 1 of the group word: the high byte holds b = 7 … 4.
    const int k = 2 * (kGroups - 1 - g) + (b >= 4 ? 0 : 1);
    const auto mask = static_cast<std::uint8_t>(3u << (2 * (b % 4)));
    const std::uint8_t* pixels = page + y * platform::kScreenWidth;
    std::uint8_t* dst = bytes.data() + k * kColumns;
    for (int x = 0; x < kColumns; ++x)
      dst[x] |= static_cast<std::uint8_t>(-(pixels[x] != 0) & mask);
  }
  return bytes;
}

}  // namespace

void printLaserJet(state::ScopeState& s, platform::Platform& io, int dpi, std::string_view portName,
                   state::Flag rowGap) {
  ChannelOutput out(io.files);
  printLaserJet(s, io, out, dpi, portName, rowGap);
}

void printLaserJet(state::ScopeState& s, platform::Platform& io, DumpOutput& out, int dpi,
                   std::string_view portName, state::Flag rowGap) {
  s.errorFlag = state::kFalse;
  out.openPort(portName);
  out.writeBytes(std::string(1, kEsc) + "*t" + state::numberText(dpi) + "R");
  // A failed open shows here too: the write on the closed channel has failed.
  if (s.errorFlag == state::kFalse) {
    const std::string head = std::string(1, kEsc) + "*r0A" + kEsc + "*b70W";
    const std::string tail =
        std::string(1, kEsc) + "*rB" + kEsc + (rowGap != 0 ? "*p+1Y" : "*p+0Y");
    const std::vector<std::uint8_t> bytes = rasterBytes(io.screen.model());
    std::string row = head + std::string(kRowDataBytes, '\0') + tail;
    char* const data = row.data() + head.size();
    for (int x = 0; x < kColumns; ++x) {
      const std::uint8_t* column = bytes.data() + x;
      for (int k = 0; k < kRowDataBytes; ++k) data[k] = static_cast<char>(column[k * kColumns]);
      out.writeBytes(row);
      // Any other key is read and dropped.
      if (io.keys.readKey() == platform::kKeyEsc || s.errorFlag != state::kFalse) break;
    }
    // The page is ejected after ESC and after a failed write as well.
    out.writeBytes("\f");
  }
  out.closeFiles();
  s.errorFlag = state::kFalse;
}

}  // namespace fenk::print
