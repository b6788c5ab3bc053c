// The channel settings as the text files hold them. The configuration file and a
// waveform's description file both carry one ChannelSettings record after lines of
// their own, as four number lines in this order:
//   fullScaleVolts   integer line
//   timePerSample    Fixed4 line
//   bufferLast       integer line
//   stopMode         integer line
#pragma once

#include "platform/storage/file_channel.h"
#include "state/scope_state.h"

namespace fenk::files {

// Writes the four lines to the channel open for output.
void writeChannelRecord(platform::FileChannel& files, const state::ChannelSettings& c);
// Reads the four number fields from the channel open for input; a field that fails
// to read is reported by the trap and leaves its member as it was.
void readChannelRecord(platform::FileChannel& files, state::ChannelSettings& c);

}  // namespace fenk::files
