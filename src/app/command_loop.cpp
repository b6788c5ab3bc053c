// The command loop. (Stand-in until the instrument screen lands: waits for Q.)
#include "app/command_loop.h"

namespace fenk::app {

void commandLoop(ScopeState& s, platform::Platform& io) {
  s.errorFlag = kFalse;
  io.screen.setTextColour(s.normalColour);
  io.screen.setTextGrid(43);
  io.screen.clearScreen();
  for (;;) {
    std::string key = platform::upperCase(io.keys.waitKey());
    if (key == "Q") return;
  }
}

}  // namespace fenk::app
