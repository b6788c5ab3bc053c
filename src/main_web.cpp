// SPDX-License-Identifier: GPL-3.0-or-later
// fenk in a browser: the web edition's main. The page (src/platform/web/page) mounts
// the work folder from the browser's storage and makes it the current folder, hands
// over the command line (M for the monochrome scheme) and starts this main; the
// platform is the page's canvas and keyboard, and the adapter is the simulated one.
#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/platform.h"
#include "platform/web/text_screen_web.h"
#include "platform/web/web_platform.h"
#include "state/scope_state.h"

int main(int argc, char** argv) {
  using namespace fenk::platform;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  TextScreenWeb textScreen;
  std::unique_ptr<Platform> io = makeWebPlatform(commandLine, textScreen);
  std::string error;
  if (!io->ports.configure("sim", "", error)) {
    reportToStandardError("fenk: " + error);
    return endWebRun(2);
  }
  auto state = std::make_unique<fenk::state::ScopeState>();
  io->ports.setSimulationSettings(&state->current);
  const int status = fenk::app::runProgram(*state, *io);
  textScreen.flush();
  return endWebRun(status);
}
