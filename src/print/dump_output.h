// DumpOutput: where a screen dump sends its bytes. The program's dumps go through the
// file channel (open the port in binary mode, write, close all files); tests and
// benchmarks catch them in memory. Either way a failing step calls the trap in force,
// which sets errorFlag, and then returns as if it had completed: the dump drivers test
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

// A printer in memory that keeps every byte it was sent, and can be made to fail: at
// the open, or from a given byte on, when it keeps the bytes before that one and
// fails every later write too (like a printer out of paper). Writes while closed
// fail with 52, as on the channel.
class MemoryOutput final : public DumpOutput {
 public:
  explicit MemoryOutput(const platform::Trap& trap) : trap_(trap) {}

  void failOpen(int number) { openFailure_ = number; }
  void failFromByte(std::size_t delivered, int number) {
    failAt_ = delivered;
    writeFailure_ = number;
  }

  void openPort(std::string_view portName) override;
  void writeBytes(std::string_view bytes) override;
  void closeFiles() override;

  std::string bytes;     // everything delivered, all jobs in order
  std::string portName;  // the port of the last successful open
  int opens = 0;         // successful opens
  int closes = 0;        // closeFiles calls
  bool isOpen = false;

 private:
  const platform::Trap& trap_;
  int openFailure_ = 0;
  std::size_t failAt_ = std::string::npos;
  int writeFailure_ = 0;
};

}  // namespace fenk::print
