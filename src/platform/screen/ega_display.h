// SPDX-License-Identifier: GPL-3.0-or-later
// The EGA display's facts that more than one part of the program needs, stated once:
// the sixteen colours, and the graphics controller's port pair through which a program
// chooses the bit plane that a read of display memory returns.
//
//   port    register
//   0x3CE   index: which register the data port reaches
//   0x3CF   data; at index 4 (read map select) the plane read, 0 … 3
//
// The page's copy of the palette (the web edition's fenk_pre.js) is written from this
// one at build time.
#pragma once

#include <array>
#include <cstdint>

namespace fenk::platform {

// The sixteen EGA colours as 0xRRGGBB, by colour number.
inline constexpr std::array<std::uint32_t, 16> kEgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

inline constexpr int kGraphicsIndex = 0x3CE;
inline constexpr int kGraphicsData = 0x3CF;
inline constexpr int kReadMapSelect = 4;

}  // namespace fenk::platform
