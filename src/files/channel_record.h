// SPDX-License-Identifier: GPL-3.0-or-later
// The channel settings as the text files hold them. The configuration file and a
// waveform's description file both carry one ChannelSettings record after lines of
// their own, as four number lines in this order:
//   fullScaleVolts   integer line
//   timePerSample    Fixed4 line
//   bufferLast       integer line
//   stopMode         integer line
// The record is written to and read from anything with the file channel's text-line
// calls: the channel itself, or the text of a description file (description_file.h).
#pragma once

#include "state/scope_state.h"

namespace fenk::files {

// Writes the four lines (writeTextLine of each member).
template <class Lines>
void writeChannelRecord(Lines& files, const state::ChannelSettings& c) {
  files.writeTextLine(c.fullScaleVolts);
  files.writeTextLine(c.timePerSample);
  files.writeTextLine(c.bufferLast);
  files.writeTextLine(c.stopMode);
}

// Reads the four number fields (readTextField of each member); a field that fails to
// read leaves its member as it was (the channel reports it to the trap).
template <class Fields>
void readChannelRecord(Fields& files, state::ChannelSettings& c) {
  files.readTextField(c.fullScaleVolts);
  files.readTextField(c.timePerSample);
  files.readTextField(c.bufferLast);
  files.readTextField(c.stopMode);
}

}  // namespace fenk::files
