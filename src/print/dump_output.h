// SPDX-License-Identifier: GPL-3.0-or-later
// DumpOutput: where a screen dump sends its bytes. The program's dumps go through the
// file channel (open the port in binary mode, write, close all files); tests and
// benchmarks put a printer in memory in its place. Either way a failing step calls the trap in
// force, which sets errorFlag, and then returns as if it had completed: the dump drivers test
// errorFlag exactly as they would after a channel operation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/storage/file_channel.h"
#include "platform/trap.h"

namespace fenk::print {

class DumpOutput {
 public:
  virtual ~DumpOutput() = default;
  // Opens "LPT1", "LPT2" or "LPT3" for the dump.
  virtual void openPort(std::string_view portName) = 0;
  // Sends the bytes, unchanged and in order.
  virtual void writeBytes(std::string_view bytes) = 0;
  // Closes every open file or device.
  virtual void closeFiles() = 0;
};

// The program's path: the file channel, which routes the port names to the printers.
class ChannelOutput final : public DumpOutput {
 public:
  explicit ChannelOutput(platform::FileChannel& files) : files_(files) {}
  void openPort(std::string_view portName) override {
    files_.openFile(portName, platform::FileMode::Binary);
  }
  void writeBytes(std::string_view bytes) override { files_.writeBytes(bytes); }
  void closeFiles() override { files_.closeFiles(); }

 private:
  platform::FileChannel& files_;
};

}  // namespace fenk::print
