// SPDX-License-Identifier: GPL-3.0-or-later
// The IBM/Epson bit-image dump. Each graphics column is a byte of page 0's display
// memory seen through two bit planes ored together: planes 0 and 2 give the first
// column of a pixel, planes 1 and 3 the second. Bit 7 of a column byte (the pixel
// x = 8i) drives the top pin.
//
// Selecting every plane byte through the graphics controller's read map select
// (platform/screen/ega_display.h) would cost four port writes and four reads per column pair;
// each pair is computed from the eight pixels of page 0 at once instead, which gives
// the same bytes, and the controller is set once per line to plane 3, where the
// byte-by-byte reads would have left it.
//
// The job: ESC "A" 8; 24 spaces and a blank graphics line; 80 lines of ESC "3" 24,
// ESC "L" 64 2 (576 columns), 8 blank columns, 560 picture columns, 8 blank columns,
// CR LF; 24 spaces and a blank graphics line; ESC "@". 48 017 bytes.
#include "print/escp_bitimage_dump.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/key_codes.h"
#include "platform/screen/ega_display.h"

namespace fenk::print {

namespace {

constexpr int kByteColumns = 80;
constexpr int kPixelRows = 280;

const std::string kEsc(1, '\x1b');
const std::string kGraphics576 = kEsc + "L" + std::string("\x40\x02", 2);
const std::string kMargin(24, ' ');
const std::string kBlankColumns(8, '\0');
const std::string kCrLf = "\r\n";
const std::string kBlankLine = kGraphics576 + std::string(576, '\0') + kCrLf;

// The two column bytes of the eight pixels x = 8i … 8i + 7 of one row: the plane-0
// byte or the plane-2 byte, and the plane-1 byte or the plane-3 byte, as the read-map
// selection would give them. Bit 7 is the pixel x = 8i.
struct ColumnPair {
  std::uint8_t first, second;
};
inline ColumnPair columnPair(const std::uint8_t* pixels) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, pixels, 8);
    // Per byte: bit 7 set when the pixel has one of the pair's colour bits; then the
    // eight bit-7s gathered into one byte, the first pixel highest.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kGather = 0x8040201008040201ull;
    auto pack = [](std::uint64_t bits) {
      const std::uint64_t any = ((bits + kLow7) | bits) & ~kLow7;
      return static_cast<std::uint8_t>(((any >> 7) * kGather) >> 56);
    };
    return {pack(v & 0x0505050505050505ull), pack(v & 0x0A0A0A0A0A0A0A0Aull)};
  } else {
    ColumnPair pair{0, 0};
    for (int k = 0; k < 8; ++k) {
      if (pixels[k] & 5) pair.first |= static_cast<std::uint8_t>(0x80 >> k);
      if (pixels[k] & 10) pair.second |= static_cast<std::uint8_t>(0x80 >> k);
    }
    return pair;
  }
}

}  // namespace

void printEpson(state::ScopeState& s, platform::Platform& io, std::string_view portName) {
  ChannelOutput out(io.files);
  printEpson(s, io, out, portName);
}

void printEpson(state::ScopeState& s, platform::Platform& io, DumpOutput& out,
                std::string_view portName) {
  auto failed = [&s] { return s.errorFlag != state::kFalse; };
  auto stop = [&out] { out.closeFiles(); };

  s.errorFlag = state::kFalse;
  out.openPort(portName);
  if (failed()) return stop();
  out.writeBytes(kEsc + "A" + '\x08');
  if (failed()) return stop();
  out.writeBytes(kMargin);
  if (failed()) return stop();
  out.writeBytes(kBlankLine);
  if (failed()) return stop();

  std::string picture(2 * kPixelRows, '\0');
  const std::uint8_t* page0 = io.screen.model().pageData(0);
  for (int i = 0; i < kByteColumns; ++i) {
    out.writeBytes(kEsc + "3" + '\x18');
    if (failed()) return stop();
    out.writeBytes(kGraphics576);
    out.writeBytes(kBlankColumns);
    if (failed()) return stop();
    char* at = picture.data();
    for (int y = kPixelRows - 1; y >= 0; --y) {
      const ColumnPair pair = columnPair(page0 + y * platform::kScreenWidth + 8 * i);
      *at++ = static_cast<char>(pair.first);
      *at++ = static_cast<char>(pair.second);
    }
    // The controller as the line's last plane read left it.
    io.ports.portOut(platform::kGraphicsIndex, platform::kReadMapSelect);
    io.ports.portOut(platform::kGraphicsData, 3);
    // One piece: a write that fails part-way has sent the bytes before the failing
    // one and nothing after it, as byte-by-byte writes tested after each byte would.
    out.writeBytes(picture);
    if (failed()) return stop();
    // Not tested: a failure here shows at the next line's first write.
    out.writeBytes(kBlankColumns + kCrLf);
    if (io.keys.readKey() == platform::kKeyEsc) break;
  }

  out.writeBytes(kMargin + kBlankLine);
  out.writeBytes(kEsc + "@");
  out.closeFiles();
}

}  // namespace fenk::print
