// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O port bus: routing of the port space, the parallel-port devices that
// FENK_PORT names, and the access log.
#include "platform/ports/port_bus.h"

#include <map>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/ports/port_device.h"
#include "platform/ports/port_log.h"
#include "platform/ports/port_ppdev.h"
#include "platform/ports/port_sim.h"
#include "platform/screen/ega_display.h"
#include "platform/screen/screen_model.h"

namespace fenk::platform {

namespace {

std::string trimmed(const std::string& t) {
  const auto b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return t.substr(b, t.find_last_not_of(" \t") - b + 1);
}

// The base address an entry names, or −1: decimal digits, or 0x and hexadecimal ones.
int parseBase(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 6) return -1;
  long value = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return -1;
    value = value * (hex ? 16 : 10) + d;
  }
  return parallelPortIndex(static_cast<int>(value)) < 0 ? -1 : static_cast<int>(value);
}

// Device paths name a file: /dev/parport0, ./port.
bool isDevicePath(const std::string& text) {
  return text.find('/') != std::string::npos;
}

// The device path each base gets from FENK_PORT, "" for the simulation.
bool parseDevicePaths(const std::string& setting, std::array<std::string, 3>& paths,
                      std::string& error) {
  if (setting.empty() || setting == "sim") return true;
  if (setting.find('=') == std::string::npos && setting.find(',') == std::string::npos) {
    if (!isDevicePath(setting)) {
      error = "FENK_PORT: " + quotedValue(setting) +
              " is neither sim, a device path nor a list of base=device entries";
      return false;
    }
    paths.fill(setting);
    return true;
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = setting.find(',', from);
    const std::string entry = trimmed(setting.substr(from, comma - from));
    const std::size_t eq = entry.find('=');
    const int base = eq == std::string::npos ? -1 : parseBase(trimmed(entry.substr(0, eq)));
    const std::string device = eq == std::string::npos ? "" : trimmed(entry.substr(eq + 1));
    if (base < 0 || (device != "sim" && !isDevicePath(device))) {
      error = "FENK_PORT: " + quotedValue(entry) +
              " is no entry of the form base=device with a base of 888, 632 or 956";
      return false;
    }
    paths[static_cast<std::size_t>(parallelPortIndex(base))] = device == "sim" ? "" : device;
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

}  // namespace

struct PortBus::Impl {
  std::array<std::uint8_t, 65536> registers{};
  std::array<std::shared_ptr<PortDevice>, 3> devices;
  std::array<SimulatedAdapter*, 3> sims{};
  PortLog log;
  const Clock* clock = nullptr;
  const state::ChannelSettings* simulationSettings = nullptr;

  void allSimulated() {
    for (std::size_t i = 0; i < devices.size(); ++i) {
      auto sim = std::make_shared<SimulatedAdapter>(clock);
      sim->setSimulationSettings(simulationSettings);
      sims[i] = sim.get();
      devices[i] = std::move(sim);
    }
  }

  // The device and register offset an address reaches, or null.
  PortDevice* route(int port, int& reg) {
    for (std::size_t i = 0; i < kParallelPorts.size(); ++i) {
      const unsigned offset = static_cast<unsigned>(port - kParallelPorts[i].base);
      if (offset < kPortRegisters) {
        reg = static_cast<int>(offset);
        return devices[i].get();
      }
    }
    return nullptr;
  }
};

PortBus::PortBus(ScreenModel& screen, const Clock* clock)
    : screen_(screen), impl_(std::make_unique<Impl>()) {
  impl_->clock = clock;
  impl_->allSimulated();
}

PortBus::~PortBus() = default;

bool PortBus::configure(const std::string& portSetting, const std::string& logPath,
                        std::string& error) {
  return configure(portSetting, logPath, error, systemPpdevCalls());
}

bool PortBus::configure(const std::string& portSetting, const std::string& logPath,
                        std::string& error, PpdevCalls& calls) {
  Impl& m = *impl_;
  m.log.close();
  m.allSimulated();

  // Which device each base gets: "" for the simulation.
  std::array<std::string, 3> paths;
  if (!parseDevicePaths(trimmed(portSetting), paths, error)) return false;

  std::map<std::string, std::shared_ptr<PortDevice>> opened;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) continue;
    auto& device = opened[paths[i]];
    if (!device) {
      device = PpdevPort::open(paths[i], calls, error);
      if (!device) {
        opened.clear();
        m.allSimulated();
        return false;
      }
    }
    m.devices[i] = device;
    m.sims[i] = nullptr;
  }

  if (!logPath.empty() && !m.log.open(logPath, error)) return false;
  return true;
}

std::uint8_t PortBus::portIn(int port) {
  port &= 0xFFFF;
  int reg = 0;
  std::uint8_t value;
  if (PortDevice* device = impl_->route(port, reg))
    value = device->read(reg);
  else
    value = impl_->registers[static_cast<std::size_t>(port)];
  if (port != kGraphicsIndex && port != kGraphicsData) impl_->log.record(false, port, value);
  return value;
}

void PortBus::portOut(int port, int value) {
  port &= 0xFFFF;
  const auto byte = static_cast<std::uint8_t>(value);
  if (port == kGraphicsIndex || port == kGraphicsData) {
    screen_.graphicsControllerOut(port, byte);
    impl_->registers[static_cast<std::size_t>(port)] = byte;
    return;
  }
  impl_->log.record(true, port, byte);
  int reg = 0;
  if (PortDevice* device = impl_->route(port, reg))
    device->write(reg, byte);
  else
    impl_->registers[static_cast<std::size_t>(port)] = byte;
}

void PortBus::setSimulationSettings(const state::ChannelSettings* settings) {
  impl_->simulationSettings = settings;
  for (SimulatedAdapter* sim : impl_->sims)
    if (sim) sim->setSimulationSettings(settings);
}

SimulatedAdapter* PortBus::simulatedAdapter(int base) {
  const int i = parallelPortIndex(base);
  return i < 0 ? nullptr : impl_->sims[static_cast<std::size_t>(i)];
}

void PortBus::flushLog() {
  impl_->log.flush();
}

}  // namespace fenk::platform
