// SPDX-License-Identifier: GPL-3.0-or-later
// A waveform's description file NAME.DSC: the description and the settings saved with
// the samples, one per line, each line ended by CR LF:
//   description      the whole of line 1
//   graticuleOn      integer line
//   the channel record (channel_record.h): fullScaleVolts, timePerSample, bufferLast,
//   stopMode
// S writes it and L reads it through the file channel, a line or field at a time;
// the companion tools build and read the same bytes as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/file_channel.h"
#include "state/scope_state.h"

namespace fenk::files {

struct WaveformDescription {
  std::string description;
  state::Flag graticuleOn = 1;  // as the program starts
  state::ChannelSettings settings;
};

// Writes the six lines to the channel open for output.
void writeDescription(platform::FileChannel& files, const WaveformDescription& d);
// Reads line 1 and the five number fields from the channel open for input; a field that
// fails to read is reported by the trap and leaves its member as it was. The settings
// are then kept in range (boundReadSettings).
void readDescription(platform::FileChannel& files, WaveformDescription& d);

// Settings read from a description file, kept in range: bufferLast as boundBufferLast
// makes it, a time per sample below kShortestTimePerSample raised to it.
void boundReadSettings(state::ChannelSettings& c);

// The bytes writeDescription writes.
std::string descriptionFileText(const WaveformDescription& d);
// The description file's bytes read as readDescription reads them; nullopt when the
// text ends before its sixth field.
std::optional<WaveformDescription> parseDescriptionFile(std::string_view text);

}  // namespace fenk::files
