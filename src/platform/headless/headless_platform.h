// SPDX-License-Identifier: GPL-3.0-or-later
// The headless platform that the companion tools, the tests, the benchmarks and the
// fuzz targets run the program's procedures on: headless video, the installed glyphs,
// and the parts a caller brings, each left empty getting its default. Nothing is
// shown and no key is read from a keyboard: keys come from the key script or a test.
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace fenk::platform {

// The parts of a headless platform; each one left empty gets the default named beside it.
struct HeadlessParts {
  std::unique_ptr<VideoBackend> video;       // headless video
  std::unique_ptr<TimeSource> time;          // the system clock
  std::unique_ptr<SoundBackend> sound;       // silent
  std::array<std::string, 3> printerRoutes;  // the LPTn.PRN files
  std::unique_ptr<PortDevices> portDevices;  // none: every base simulated
  std::string commandLine;                   // none
  std::ostream* textOut = nullptr;           // standard output
};

std::unique_ptr<Platform> makeHeadlessPlatform(HeadlessParts parts = {});

// Opens graphics with the 43-row grid, page 0 drawn and shown: the screen as the
// program has it after start-up.
void openStartupScreen(Platform& io);

}  // namespace fenk::platform
