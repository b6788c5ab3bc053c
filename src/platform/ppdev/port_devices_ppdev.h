// SPDX-License-Identifier: GPL-3.0-or-later
// PpdevDevices: the machine's parallel ports as Linux shows them, opened through the
// ppdev backend (port_ppdev.h). The kernel tells which ports there are and where:
//
//   /proc/sys/dev/parport/parportN/base-addr   the base address (decimal, first field)
//   /proc/sys/dev/parport/parportN/modes       what the port can do
//   /proc/sys/dev/parport/parportN/devices/active   who holds it ("none" when free)
//   /sys/dev/char/MAJOR:MINOR/device           the port a device node reaches, the same
//                                              for its ppdev node (major 99) and its lp
//                                              node (major 6)
//
// The ppdev node of parportN is /dev/parportN.
#pragma once

#include <string>
#include <vector>

#include "platform/ports/port_device.h"

namespace fenk::platform {

class PpdevCalls;

class PpdevDevices final : public PortDevices {
 public:
  // `root` is put in front of the /proc and /sys paths above (tests give a tree of
  // their own); `calls` are the system calls, which must outlive this.
  explicit PpdevDevices(PpdevCalls& calls, std::string root = "");

  std::unique_ptr<PortDevice> open(const std::string& path, std::string& error) override;
  std::vector<PortInfo> ports() override;
  std::string portBehind(const std::string& path) override;
  // The port's holder is read from its devices/active; the printer driver itself ("lp")
  // and nobody ("none") leave it free.
  bool printerPortHeld(const std::string& path) override;

 private:
  PpdevCalls& calls_;
  std::string root_;
};

}  // namespace fenk::platform
