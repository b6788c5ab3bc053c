// SPDX-License-Identifier: GPL-3.0-or-later
// runProgram, openGraphicsScreen and chooseColours.
#include "app/startup.h"

#include "app/command_loop.h"
#include "app/error_trap.h"
#include "files/config_file.h"
#include "platform/exit_status.h"

namespace fenk::app {

bool openGraphicsScreen(state::ScopeState& s, platform::Platform& io) {
  installStartupTrap(s, io);
  s.errorFlag = state::kFalse;
  io.screen.openGraphics();
  if (s.errorFlag) {
    io.screen.closeGraphics();
    io.screen.clearScreen();
    io.screen.printLine("Cannot initialise EGA/EGA Emulation graphics.");
    return false;
  }
  io.screen.setScreenPages(1, 0);
  io.screen.clearScreen();
  io.screen.setScreenPages(0, 0);
  io.screen.clearScreen();
  return true;
}

void chooseColours(state::ScopeState& s, const platform::Platform& io) {
  if (io.commandLineText() == "M") {
    s.colours.normalColour = s.colours.keyColour = s.colours.accentColour = s.colours.alertColour =
        s.colours.labelColour = s.colours.gridColour = s.colours.frameColour = 7;
    return;
  }
  state::applyColourScheme(s);
}

bool keepSettingsNow(state::ScopeState& s, platform::Platform& io) {
  if (io.files.isOpen()) return false;
  const state::Flag errorFlag = s.errorFlag;
  installStartupTrap(s, io);
  const bool written = files::writeConfiguration(s, io) && s.errorFlag == state::kFalse;
  installErrorTrap(s, io);
  s.errorFlag = errorFlag;
  return written;
}

int runProgram(state::ScopeState& s, platform::Platform& io) {
  // The sample buffers are created with the state itself (every cell 0).
  // The old program ended with status 0 here too, so a script could not tell a run
  // that never started from a good one; the text stays, the status says failure.
  if (!openGraphicsScreen(s, io)) return platform::kExitFailed;
  installErrorTrap(s, io);
  chooseColours(s, io);
  // The 43-row grid is selected before the configuration is read, so that a failure
  // reported while it loads has its message line on row 43.
  io.screen.setTextGrid(43);
  files::loadConfiguration(s, io);
  commandLoop(s, io);
  files::saveConfiguration(s, io);
  io.screen.closeGraphics();
  io.screen.setTextGrid(25);
  io.screen.setTextColour(7);
  io.screen.clearScreen();
  io.screen.printLine("FENK terminated correctly.");
  return platform::kExitDone;
}

}  // namespace fenk::app
