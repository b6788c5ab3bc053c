// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a 640 × 350 page as an indexed PNG: palette index = colour number, with the
// standard EGA colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/storage/host_files.h"

namespace fenk::platform {

// The sixteen EGA colours as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kEgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The PNG of width × height colour numbers (row by row) into `out`; false when the
// memory left is too little.
bool encodeIndexedPng(const std::uint8_t* pixels, int width, int height, std::string& out);

// Writes width × height colour numbers (row by row) to `path` through the staged save
// (storage/staging.h), replacing a file there only once the new one is whole, or into
// the device or FIFO that stands under the name. False with a message on failure.
bool writeIndexedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     std::string& error, HostFiles& host = systemHostFiles());

}  // namespace fenk::platform
