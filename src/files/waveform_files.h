// SPDX-License-Identifier: GPL-3.0-or-later
// Waveform files: a description file NAME.DSC and a sample file NAME.WAV.
#pragma once

#include <string>

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::files {

// The S and L commands: the name and description asked on the message line, the pair
// written or read, and the closing message with its key wait.
void saveWaveform(state::ScopeState& s, platform::Platform& io);
void loadWaveform(state::ScopeState& s, platform::Platform& io);

// Writes the pair `name` + ".DSC" and ".WAV" from the active channel's samples,
// `current` and graticuleOn, as the S command does, without a word on the screen: both
// files staged and committed together, ESC read every 250 samples. errorFlag is set
// when anything failed (or ESC ended it); the old pair then stays as it was.
void writeWaveformPair(state::ScopeState& s, platform::Platform& io, const std::string& name,
                       const std::string& description);

// What readWaveformPair got to.
enum class PairRead {
  NoDescription,  // no file name + ".DSC": nothing changed
  Failed,         // an open failed (the trap has reported it)
  NoSamples,      // no file name + ".WAV": the settings are read, the buffer kept
  Samples,        // the samples are read (up to the file's end, or ESC)
};

// Reads the pair into graticuleOn, `current` and the active channel's buffer, as the L
// command does, without a word on the screen; call it with errorFlag clear. The
// description is line 1 of the description file.
PairRead readWaveformPair(state::ScopeState& s, platform::Platform& io, const std::string& name,
                          std::string& description);

}  // namespace fenk::files
