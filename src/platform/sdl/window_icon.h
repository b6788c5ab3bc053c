// SPDX-License-Identifier: GPL-3.0-or-later
// The window's icon: fenk's own, made at build time from packaging/icons/fenk-48.png
// (tools/icongen.cpp). The same picture stands in the desktop's menus.
#pragma once

#include <cstdint>

namespace fenk::platform {

// Width and height in pixels.
extern const int kWindowIconSize;
// kWindowIconSize² pixels of four bytes each, red, green, blue and alpha, row by row.
extern const std::uint8_t kWindowIconRgba[];

}  // namespace fenk::platform
