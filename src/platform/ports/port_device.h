// SPDX-License-Identifier: GPL-3.0-or-later
// PortDevice: one parallel port as the bus sees it, three byte registers addressed
// by their offset from the port's base address (kDataRegister, kStatusRegister,
// kControlRegister; adapter_lines.h states them and their lines).
#pragma once

#include <cstdint>

#include "platform/ports/adapter_lines.h"

namespace fenk::platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // Never fails: a device that cannot answer gives some byte and carries on.
  virtual std::uint8_t read(int reg) = 0;
  virtual void write(int reg, std::uint8_t value) = 0;
};

}  // namespace fenk::platform
