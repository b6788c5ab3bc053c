// SPDX-License-Identifier: GPL-3.0-or-later
// A waveform pair saved on a file channel as the S command saves it: the description
// file as one text line and the sample file as bytes, two staged files committed
// together.
#pragma once

#include <string>

#include "platform/storage/file_channel.h"

namespace fenk::test {

inline void savePair(platform::FileChannel& f, const std::string& name, const std::string& dsc,
                     const std::string& wav) {
  using platform::FileMode;
  using platform::Replace;
  f.openFile(name + ".DSC", FileMode::Output, Replace::Staged);
  f.writeTextLine(dsc);
  f.closeFiles();
  f.openFile(name + ".WAV", FileMode::Binary, Replace::Staged);
  f.writeBytes(wav);
  f.closeFiles();
  f.commitStaged();
}

}  // namespace fenk::test
