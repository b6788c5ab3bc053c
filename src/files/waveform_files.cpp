// Waveform files. (Stand-in until the file services land.)
#include "files/waveform_files.h"

namespace fenk::files {

void saveWaveform(app::ScopeState&, platform::Platform&) {}
void loadWaveform(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::files
