// The IBM/Epson bit-image dump. It reads page 0's display memory a plane byte at a
// time, selecting each plane through the graphics controller (index 4, read map
// select, at 0x3CE/0x3CF), and ors the planes in pairs: planes 0 and 2 give the first
// graphics column of a pixel, planes 1 and 3 the second. Bit 7 of a column byte (the
// pixel x = 8i) drives the top pin.
//
// The job: ESC "A" 8; 24 spaces and a blank graphics line; 80 lines of ESC "3" 24,
// ESC "L" 64 2 (576 columns), 8 blank columns, 560 picture columns, 8 blank columns,
// CR LF; 24 spaces and a blank graphics line; ESC "@". 48 017 bytes.
#include "print/escp_bitimage_dump.h"

#include <string>

namespace fenk::print {

namespace {

constexpr int kByteColumns = 80;
constexpr int kPixelRows = 280;
constexpr int kGraphicsControllerIndex = 0x3CE;
constexpr int kGraphicsControllerData = 0x3CF;
constexpr int kReadMapSelect = 4;

const std::string kEsc(1, '\x1b');
const std::string kGraphics576 = kEsc + "L" + std::string("\x40\x02", 2);
const std::string kMargin(24, ' ');
const std::string kBlankColumns(8, '\0');
const std::string kCrLf = "\r\n";
const std::string kBlankLine = kGraphics576 + std::string(576, '\0') + kCrLf;

std::uint8_t planeByte(platform::Platform& io, int plane, int offset) {
  io.ports.portOut(kGraphicsControllerIndex, kReadMapSelect);
  io.ports.portOut(kGraphicsControllerData, plane);
  return io.screen.readPlaneByte(offset);
}

}  // namespace

void printEpson(app::ScopeState& s, platform::Platform& io, std::string_view portName) {
  ChannelOutput out(io.files);
  printEpson(s, io, out, portName);
}

void printEpson(app::ScopeState& s, platform::Platform& io, DumpOutput& out,
                std::string_view portName) {
  auto failed = [&s] { return s.errorFlag != app::kFalse; };
  auto stop = [&out] { out.closeFiles(); };

  s.errorFlag = app::kFalse;
  out.openPort(portName);
  if (failed()) return stop();
  out.writeBytes(kEsc + "A" + '\x08');
  if (failed()) return stop();
  out.writeBytes(kMargin);
  if (failed()) return stop();
  out.writeBytes(kBlankLine);
  if (failed()) return stop();

  std::string picture(2 * kPixelRows, '\0');
  for (int i = 0; i < kByteColumns; ++i) {
    out.writeBytes(kEsc + "3" + '\x18');
    if (failed()) return stop();
    out.writeBytes(kGraphics576);
    out.writeBytes(kBlankColumns);
    if (failed()) return stop();
    std::size_t at = 0;
    for (int y = kPixelRows - 1; y >= 0; --y) {
      const int offset = y * platform::kPlaneBytesPerRow + i;
      for (int j = 0; j <= 1; ++j) {
        const std::uint8_t low = planeByte(io, j, offset);
        picture[at++] = static_cast<char>(low | planeByte(io, j + 2, offset));
      }
    }
    // One piece: a write that fails part-way has sent the bytes before the failing
    // one and nothing after it, as byte-by-byte writes tested after each byte would.
    out.writeBytes(picture);
    if (failed()) return stop();
    // Not tested: a failure here shows at the next line's first write.
    out.writeBytes(kBlankColumns + kCrLf);
    if (io.keys.readKey() == "\x1b") break;
  }

  out.writeBytes(kMargin + kBlankLine);
  out.writeBytes(kEsc + "@");
  out.closeFiles();
}

}  // namespace fenk::print
