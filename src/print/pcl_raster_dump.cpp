// The LaserJet raster dump. Each screen column x becomes one raster row: the pixels
// (x, 279) … (x, 0) in 35 groups of eight rows, each group a 16-bit word in which the
// pixel (x, 8g + b) owns the bits 2b and 2b + 1, sent high byte first. So the dots of
// a raster row, left to right, are y = 279, 279, 278, 278, … 0, 0.
//
// The job: ESC "*t" dpi "R"; per column ESC "*r0A" ESC "*b70W" + 70 bytes + ESC "*rB"
// + ESC "*p+1Y" (or "+0Y" for the compressed printout), 91 bytes; then FF.
#include "print/pcl_raster_dump.h"

#include <string>

namespace fenk::print {

namespace {

constexpr int kColumns = 640;
constexpr int kGroups = 35;  // 280 pixel rows
constexpr char kEsc = 27;

}  // namespace

void printLaserJet(app::ScopeState& s, platform::Platform& io, int dpi, std::string_view portName,
                   app::Flag rowGap) {
  ChannelOutput out(io.files);
  printLaserJet(s, io, out, dpi, portName, rowGap);
}

void printLaserJet(app::ScopeState& s, platform::Platform& io, DumpOutput& out, int dpi,
                   std::string_view portName, app::Flag rowGap) {
  s.errorFlag = app::kFalse;
  out.openPort(portName);
  out.writeBytes(std::string(1, kEsc) + "*t" + platform::numberText(dpi) + "R");
  // A failed open shows here too: the write on the closed channel has failed.
  if (s.errorFlag == app::kFalse) {
    const std::string head = std::string(1, kEsc) + "*r0A" + kEsc + "*b70W";
    const std::string tail =
        std::string(1, kEsc) + "*rB" + kEsc + (rowGap != 0 ? "*p+1Y" : "*p+0Y");
    const platform::Screen& screen = io.screen;
    std::string row = head + std::string(2 * kGroups, '\0') + tail;
    for (int x = 0; x < kColumns; ++x) {
      std::size_t at = head.size();
      for (int g = kGroups - 1; g >= 0; --g) {
        unsigned word = 0;
        for (int b = 7; b >= 0; --b)
          if (screen.readPixel(x, 8 * g + b) != 0) word |= 3u << (2 * b);
        row[at++] = static_cast<char>(word >> 8);
        row[at++] = static_cast<char>(word & 0xFF);
      }
      out.writeBytes(row);
      // Any other key is read and dropped.
      if (io.keys.readKey() == "\x1b" || s.errorFlag != app::kFalse) break;
    }
    // The page is ejected after ESC and after a failed write as well.
    out.writeBytes("\f");
  }
  out.closeFiles();
  s.errorFlag = app::kFalse;
}

}  // namespace fenk::print
