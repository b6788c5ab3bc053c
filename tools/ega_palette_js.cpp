// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-ega-palette-js FILE: writes the web page's copy of the EGA palette, the program's
// own (platform/screen/ega_display.h), as a script that sets Module.fenkEgaPalette to
// the sixteen colours as 0xRRGGBB. The web build runs it under node and hands the file
// to the linker before the page's own script (fenk_pre.js), which reads it.
#include <cstdio>

#include "platform/exit_status.h"
#include "platform/screen/ega_display.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fenk-ega-palette-js FILE\n");
    return fenk::platform::kExitBadUsage;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return fenk::platform::kExitFailed;
  }
  std::fprintf(out,
               "// The sixteen EGA colours as 0xRRGGBB, by colour number: written at build time\n"
               "// from src/platform/screen/ega_display.h.\n"
               "Module.fenkEgaPalette = [");
  for (std::size_t i = 0; i < fenk::platform::kEgaPalette.size(); ++i)
    std::fprintf(out, "%s0x%06X", i == 0 ? "" : ", ", fenk::platform::kEgaPalette[i]);
  std::fprintf(out, "];\n");
  return std::fclose(out) == 0 ? fenk::platform::kExitDone : fenk::platform::kExitFailed;
}
