// SPDX-License-Identifier: GPL-3.0-or-later
// PortDevice: one parallel port as the bus sees it, three byte registers addressed
// by their offset from the port's base address (kDataRegister, kStatusRegister,
// kControlRegister; adapter_lines.h states them and their lines), and the claim that
// makes the port this program's while the bus uses it.
//
// PortDevices: the way to the machine's parallel ports, a backend that main hands to
// the bus (port_bus.h), as it hands over the video and the sound. It opens a port
// by its device path and tells which ports the machine has; a build without one (the
// web edition) reaches no port, and only the simulated adapter serves there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ports/adapter_lines.h"

namespace fenk::platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // Never fails: a device that cannot answer gives some byte and carries on.
  virtual std::uint8_t read(int reg) = 0;
  virtual void write(int reg, std::uint8_t value) = 0;
  // Makes the port this program's, before the accesses of the bus; false with a
  // message when another program keeps it. Until a claim succeeds the accesses reach
  // nothing. A device of this program alone (the simulated adapter) has nothing to do.
  virtual bool claim(std::string& error) {
    (void)error;
    return true;
  }
  // Gives the port back to the other programs; the lines keep their levels.
  virtual void release() {}
};

// One parallel port the machine has.
struct PortInfo {
  std::string device;  // the path it is opened by: /dev/parport0
  int base = -1;       // its base address, −1 when the machine does not tell it
  std::string modes;   // what it can do, as the machine words it: "PCSPP,TRISTATE"
};

class PortDevices {
 public:
  virtual ~PortDevices() = default;
  // Opens the port at `path`, not yet claimed; null with a message for standard
  // error when it cannot be opened.
  virtual std::unique_ptr<PortDevice> open(const std::string& path, std::string& error) = 0;
  // Every parallel port the machine has, in its own numbering.
  virtual std::vector<PortInfo> ports() = 0;
  // The same text for every device path that reaches one parallel port (its port
  // device and the printer device on it), "" for a path that reaches none.
  virtual std::string portBehind(const std::string& path) = 0;
  // True while another program keeps the port behind the printer device `path`: a
  // write to the printer would then sleep in the driver until it is let go.
  virtual bool printerPortHeld(const std::string& path) = 0;
};

}  // namespace fenk::platform
