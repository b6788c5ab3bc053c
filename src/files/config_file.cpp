// The configuration file. (Stand-in until the file services land: start values only.)
#include "files/config_file.h"

namespace fenk::files {

void loadConfiguration(app::ScopeState& s, platform::Platform&) {
  s.current = app::ChannelSettings{};
  s.portBase = 888;
  s.graticuleOn = 1;
  s.hostTrigger = app::kFalse;
  s.ch1Settings = s.current;
  s.ch2Settings = s.current;
}

void saveConfiguration(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::files
