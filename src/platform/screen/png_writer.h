// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a 640 × 350 page as an indexed PNG: palette index = colour number, with the
// standard EGA colours (ega_display.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/storage/host_files.h"

namespace fenk::platform {

// The PNG of width × height colour numbers (row by row) into `out`; false when the
// memory left is too little.
bool encodeIndexedPng(const std::uint8_t* pixels, int width, int height, std::string& out);

// Writes width × height colour numbers (row by row) to `path` through the staged save
// (storage/staging.h), replacing a file there only once the new one is whole, or into
// the device or FIFO that stands under the name. False with a message on failure.
bool writeIndexedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     std::string& error, HostFiles& host = systemHostFiles());

}  // namespace fenk::platform
