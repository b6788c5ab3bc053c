// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory printer.
#include "support/memory_printer.h"

namespace fenk::test {

// Appends each job's bytes to one string, reporting planned failures through the trap; writeBytes
// needs a successful openPort first.
void MemoryOutput::openPort(std::string_view name) {
  isOpen = false;
  if (openFailure_ != 0) {
    trap_.fail(openFailure_);
    return;
  }
  portName = std::string(name);
  isOpen = true;
  ++opens;
}

void MemoryOutput::writeBytes(std::string_view data) {
  if (!isOpen) {
    trap_.fail(platform::err::kBadFileNumber);
    return;
  }
  if (bytes.size() + data.size() <= failAt_) {
    bytes += data;
    return;
  }
  // With failAt_ 10 and 8 bytes held, a write of 5 keeps 2 and then fails.
  if (bytes.size() < failAt_) bytes += data.substr(0, failAt_ - bytes.size());
  trap_.fail(writeFailure_);
}

void MemoryOutput::closeFiles() {
  isOpen = false;
  ++closes;
}

}  // namespace fenk::test
