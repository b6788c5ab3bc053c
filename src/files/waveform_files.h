// Waveform files: a description file NAME.DSC and a sample file NAME.WAV.
#pragma once

#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::files {

void saveWaveform(app::ScopeState& s, platform::Platform& io);
void loadWaveform(app::ScopeState& s, platform::Platform& io);

}  // namespace fenk::files
