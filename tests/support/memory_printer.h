// SPDX-License-Identifier: GPL-3.0-or-later
// MemoryOutput: a printer in memory for the dump tests and benchmarks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/trap.h"
#include "print/dump_output.h"

namespace fenk::test {

// A printer in memory that keeps every byte it was sent, and can be made to fail: at
// the open, or from a given byte on, when it keeps the bytes before that one and
// fails every later write too (like a printer out of paper). Writes while closed
// fail with 52, as on the channel.
class MemoryOutput final : public print::DumpOutput {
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

}  // namespace fenk::test
