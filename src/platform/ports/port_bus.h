// SPDX-License-Identifier: GPL-3.0-or-later
// PortBus: byte access to the I/O ports, and the one place that routes them and
// writes the access log. The graphics controller pair 0x3CE/0x3CF goes to the screen
// model's read-map select and is not logged; the three registers of each of the
// three parallel-port bases (kParallelPorts) go to the port device chosen by FENK_PORT
// (the simulated adapter by default, or a ppdev device); every other address is a
// plain register that reads back what was last written. Every access other than the
// graphics controller's is logged when FENK_PORT_LOG names a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ports/adapter_lines.h"

namespace fenk::state {
struct ChannelSettings;
}

namespace fenk::platform {

class Clock;
class ScreenModel;
class SimulatedAdapter;
class PpdevCalls;

class PortBus {
 public:
  // `clock` is the time the simulated adapters answer by (the platform's); without one
  // their time stands still.
  explicit PortBus(ScreenModel& screen, const Clock* clock = nullptr);
  ~PortBus();
  PortBus(const PortBus&) = delete;
  PortBus& operator=(const PortBus&) = delete;

  // Chooses the parallel-port devices from FENK_PORT and opens the access log
  // (FENK_PORT_LOG, "" for none). The setting is "sim" (or empty), one ppdev device
  // path that serves all three bases, or a comma-separated list of base=device
  // entries ("888=/dev/parport0,956=sim", bases in decimal or 0x hexadecimal) where
  // bases left out are simulated. False with a message when the setting is malformed
  // or a device cannot be opened or claimed; the bus is then all simulated. A ppdev
  // device is claimed until the bus goes.
  bool configure(const std::string& portSetting, const std::string& logPath, std::string& error);
  // The same with the system calls of the ppdev backend replaced.
  bool configure(const std::string& portSetting, const std::string& logPath, std::string& error,
                 PpdevCalls& calls);

  std::uint8_t portIn(int port);
  void portOut(int port, int value);

  // The settings every simulated adapter acquires with, now and after a later
  // configure (SimulatedAdapter::setSimulationSettings): an input to the simulation
  // alone, which main gives once. No port is accessed and nothing is logged.
  void setSimulationSettings(const state::ChannelSettings* settings);
  // The simulated adapter behind a base address, or null when a device serves it
  // (or the address is no parallel-port base).
  SimulatedAdapter* simulatedAdapter(int base);
  // Puts every logged access into the log file.
  void flushLog();

 private:
  struct Impl;
  ScreenModel& screen_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fenk::platform
