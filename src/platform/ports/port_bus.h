// SPDX-License-Identifier: GPL-3.0-or-later
// PortBus: byte access to the I/O ports, and the one place that routes them and
// writes the access log. The graphics controller pair 0x3CE/0x3CF goes to the screen
// model's read-map select and is not logged; the three registers of each of the
// three parallel-port bases (kParallelPorts) go to the port device chosen by FENK_PORT
// (the simulated adapter by default, or a port of the machine, opened through the
// PortDevices that main gives); every other address is a plain register that reads
// back what was last written. Every access other than the graphics controller's is
// logged when FENK_PORT_LOG names a file.
//
// A port of the machine is claimed only while its base is the current one: at the
// first access to one of its registers after an access to another base, the port of
// the base before is released and this one claimed. So the A key gives a port back
// as it moves on, and a printer driver or another program may use it meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ports/adapter_lines.h"
#include "platform/ports/port_device.h"

namespace fenk::state {
struct ChannelSettings;
}

namespace fenk::platform {

class Clock;
class ScreenModel;
class SimulatedAdapter;

class PortBus {
 public:
  // `clock` is the time the simulated adapters answer by (the platform's); without one
  // their time stands still. `devices` reaches the machine's ports (without it every
  // base is simulated); it must outlive the bus.
  explicit PortBus(ScreenModel& screen, const Clock* clock = nullptr,
                   PortDevices* devices = nullptr);
  ~PortBus();
  PortBus(const PortBus&) = delete;
  PortBus& operator=(const PortBus&) = delete;

  // Chooses the parallel-port devices from FENK_PORT and opens the access log
  // (FENK_PORT_LOG, "" for none). The setting is "sim" (or empty); "auto", which gives
  // each base the port of the machine at that address and simulates the rest; one
  // device path that serves all three bases; or a comma-separated list of base=device
  // entries ("888=/dev/parport0,956=sim", bases in decimal or 0x hexadecimal) where
  // bases left out are simulated. Every device is opened once and claimed once for a
  // trial, then released until its base is current. False with a message when the
  // setting is malformed or a device cannot be opened or claimed; the bus is then all
  // simulated.
  bool configure(const std::string& portSetting, const std::string& logPath, std::string& error);

  // False with a message when one of the printer routes (FENK_LPT1 … FENK_LPT3) is
  // a printer device on a port that a base is given: a dump through it would wait in
  // the printer driver for as long as the program holds the port.
  bool checkPrinterRoutes(const std::array<std::string, 3>& routes, std::string& error) const;

  std::uint8_t portIn(int port);
  void portOut(int port, int value);

  // Makes `base` the current base at once, claiming its port: false with the message
  // when the port cannot be claimed. An access does the same, with the message on
  // standard error.
  bool claimBase(int base, std::string& error);
  // The device path that serves `base`, "" for the simulated adapter.
  std::string devicePath(int base) const;
  // The parallel ports of the machine (none without PortDevices).
  std::vector<PortInfo> machinePorts() const;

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
