// SPDX-License-Identifier: GPL-3.0-or-later
// The screen fenk shows with pairs loaded, drawn by the program's own procedures on
// the tool's headless platform, and written as a PNG.
#pragma once

#include <string>

#include "pair_files.h"

namespace fenk::convert {

// The screen as fenk shows it after `first` was loaded into channel 1 (and, when
// `second` is given, `second` into channel 2 with both traces shown): the frame, the
// menu, the status panel with the pairs' settings, the plot of the first 500 samples,
// the window bar and the time labels, in the colour scheme. Channel 2 without a pair
// has fenk's start settings.
void drawLoadedScreen(ToolPlatform& tool, const Pair& first, const Pair* second);

// The shown page as the bytes of an indexed PNG (the EGA colours) in `png`, each pixel
// `scale` × `scale`; false when the memory left is too little.
bool screenPng(ToolPlatform& tool, int scale, std::string& png);

}  // namespace fenk::convert
