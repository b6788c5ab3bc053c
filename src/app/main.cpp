// fenk: the host program of the FENK two-channel storage oscilloscope adapter.
#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // The command line after the program name, as DOS handed it over: one text.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  fenk::platform::Settings settings;
  std::string error;
  if (!fenk::platform::readSettings(settings, error)) {
    fenk::platform::reportToStandardError("fenk: " + error);
    return 2;
  }
  auto io = fenk::platform::createPlatform(settings, commandLine, error);
  if (!io) {
    fenk::platform::reportToStandardError("fenk: " + error);
    return 2;
  }
  auto state = std::make_unique<fenk::state::ScopeState>();
  return fenk::app::runProgram(*state, *io);
}
