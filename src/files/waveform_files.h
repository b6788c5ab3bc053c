// Waveform files: a description file NAME.DSC and a sample file NAME.WAV.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::files {

void saveWaveform(state::ScopeState& s, platform::Platform& io);
void loadWaveform(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::files
