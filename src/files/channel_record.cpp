// The four channel-settings lines of the configuration and description files.
#include "files/channel_record.h"

namespace fenk::files {

void writeChannelRecord(platform::FileChannel& files, const state::ChannelSettings& c) {
  files.writeTextLine(c.fullScaleVolts);
  files.writeTextLine(c.timePerSample);
  files.writeTextLine(c.bufferLast);
  files.writeTextLine(c.stopMode);
}

void readChannelRecord(platform::FileChannel& files, state::ChannelSettings& c) {
  files.readTextField(c.fullScaleVolts);
  files.readTextField(c.timePerSample);
  files.readTextField(c.bufferLast);
  files.readTextField(c.stopMode);
}

}  // namespace fenk::files
