// SPDX-License-Identifier: GPL-3.0-or-later
// What the speaker says on standard error: one line when there is no audio device,
// and nothing from the audio libraries below SDL, which would otherwise print several
// lines of their own for the same missing device.
#pragma once

#include <string>

namespace fenk::platform {

// Silences the error output of the audio libraries that SDL loads (ALSA's library
// prints every failed lookup of a sound card); call before SDL's audio starts.
void quietAudioLibraries();

// The one line for a speaker that has no device: "fenk: no audio device: beeps are
// silent", with SDL's reason when it gave one.
void reportNoAudioDevice(const std::string& reason);

}  // namespace fenk::platform
