// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O port bus: routing of the port space, the parallel-port devices that
// FENK_PORT names, their claims, and the access log.
#include "platform/ports/port_bus.h"

#include <map>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/ports/port_device.h"
#include "platform/ports/port_log.h"
#include "platform/ports/port_sim.h"
#include "platform/screen/ega_display.h"
#include "platform/screen/screen_model.h"

namespace fenk::platform {

namespace {

// Strips spaces and tabs at both ends and keeps those inside.
std::string trimmed(const std::string& t) {
  const auto b = t.find_first_not_of(" \t");
  // Text of blanks alone has no first character to keep, and substr would throw on npos as its
  // start.
  if (b == std::string::npos) return "";
  return t.substr(b, t.find_last_not_of(" \t") - b + 1);
}

// The base address an entry names, or −1: decimal digits, or 0x and hexadecimal ones.
int parseBase(const std::string& text) {
  // More than two characters are required, so a bare "0x" counts as decimal and is refused at its
  // x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Six digits are at most 0xFFFFFF, 16777215, so neither the sum nor the cast to int can
  // overflow.
  if (digits.empty() || digits.size() > 6) return -1;
  long value = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return -1;
    // "0x378" runs through 3, 55 and 888.
    value = value * (hex ? 16 : 10) + d;
  }
  // Only a base in kParallelPorts comes back, so the caller can use its index unchecked.
  return parallelPortIndex(static_cast<int>(value)) < 0 ? -1 : static_cast<int>(value);
}

// Device paths name a file: /dev/parport0, ./port.
bool isDevicePath(const std::string& text) {
  return text.find('/') != std::string::npos;
}

// The device path each base gets from FENK_PORT, "" for the simulation; "auto" takes
// the machine's ports, in `machine`.
bool parseDevicePaths(const std::string& setting, const std::vector<PortInfo>& machine,
                      std::array<std::string, 3>& paths, std::string& error) {
  // The paths stay untouched here; the caller passes them in empty, which means simulated.
  if (setting.empty() || setting == "sim") return true;
  if (setting == "auto") {
    // Ports at other addresses are passed over, and a base listed twice keeps the later device.
    for (const PortInfo& port : machine)
      if (const int i = parallelPortIndex(port.base); i >= 0)
        paths[static_cast<std::size_t>(i)] = port.device;
    return true;
  }
  if (setting.find('=') == std::string::npos && setting.find(',') == std::string::npos) {
    if (!isDevicePath(setting)) {
      error = "FENK_PORT: " + quotedValue(setting) +
              " is neither sim, auto, a device path nor a list of base=device entries";
      return false;
    }
    // All three bases share the one path; configure then opens it once.
    paths.fill(setting);
    return true;
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = setting.find(',', from);
    // For the last entry comma is npos, and the oversized length makes substr run to the end of
    // the text.
    const std::string entry = trimmed(setting.substr(from, comma - from));
    const std::size_t eq = entry.find('=');
    const int base = eq == std::string::npos ? -1 : parseBase(trimmed(entry.substr(0, eq)));
    const std::string device = eq == std::string::npos ? "" : trimmed(entry.substr(eq + 1));
    // An entry without "=" has base -1 and fails here, as does the empty entry after a trailing
    // comma.
    if (base < 0 || (device != "sim" && !isDevicePath(device))) {
      error = "FENK_PORT: " + quotedValue(entry) +
              " is no entry of the form base=device with a base of 888, 632 or 956";
      return false;
    }
    // A later entry for the same base wins: "888=/dev/parport0,888=sim" ends as simulated.
    paths[static_cast<std::size_t>(parallelPortIndex(base))] = device == "sim" ? "" : device;
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

}  // namespace

// The routing state behind PortBus. held is either null or equal to current, and both point into
// devices without owning, so they must be cleared before the devices are replaced.
struct PortBus::Impl {
  // One byte for each 16-bit address, starting at 0; portIn and portOut mask the address before
  // indexing.
  std::array<std::uint8_t, 65536> registers{};
  // Shared ownership, because one opened device may serve several bases.
  std::array<std::shared_ptr<PortDevice>, 3> devices;
  std::array<std::string, 3> paths;  // "" for the simulated adapter
  // The same objects as in devices, under their own type; null where a base has a real device.
  std::array<SimulatedAdapter*, 3> sims{};
  PortDevice* current = nullptr;  // the device of the current base
  PortDevice* held = nullptr;     // the device claimed, when its claim succeeded
  PortLog log;
  const Clock* clock = nullptr;
  PortDevices* machine = nullptr;
  // Kept so that adapters made by a later allSimulated get the settings too.
  const state::ChannelSettings* simulationSettings = nullptr;

  // Forgets the held device without releasing it, so a caller that holds a claim must release it
  // first.
  void allSimulated() {
    current = held = nullptr;
    paths = {};
    for (std::size_t i = 0; i < devices.size(); ++i) {
      auto sim = std::make_shared<SimulatedAdapter>(clock);
      sim->setSimulationSettings(simulationSettings);
      sims[i] = sim.get();
      devices[i] = std::move(sim);
    }
  }

  // Makes `device` the current one: the port held before is released first, so that
  // no two are held at once.
  bool turnTo(PortDevice* device, std::string& error) {
    // If the last claim failed, held is null and this test does not match, so claimBase with the
    // same base tries the claim again.
    if (device == current && held == device) return true;
    if (held && held != device) held->release();
    held = nullptr;
    // Set before the claim, so that after a failure route sees no change of device and does not
    // claim and report again at each access.
    current = device;
    if (!device->claim(error)) return false;
    held = device;
    return true;
  }

  // The device and register offset an address reaches, or null; the device's base
  // becomes the current one.
  PortDevice* route(int port, int& reg) {
    for (std::size_t i = 0; i < kParallelPorts.size(); ++i) {
      // An address below the base wraps to a huge unsigned number, so one comparison checks both
      // ends: for base 888, 889 gives 1, while 887 and 891 fall outside.
      const unsigned offset = static_cast<unsigned>(port - kParallelPorts[i].base);
      if (offset < kPortRegisters) {
        reg = static_cast<int>(offset);
        PortDevice* device = devices[i].get();
        if (device != current) {
          std::string error;
          if (!turnTo(device, error))
            reportToStandardError("fenk: " + error + "; " + kParallelPorts[i].name +
                                  " reaches nothing until the A key comes back to it");
        }
        // Returned even when the claim failed, so the access goes to the device and not to the
        // plain registers.
        return device;
      }
    }
    return nullptr;
  }
};

PortBus::PortBus(ScreenModel& screen, const Clock* clock, PortDevices* devices)
    : screen_(screen), impl_(std::make_unique<Impl>()) {
  // The clock has to be in place before allSimulated, which hands it to each adapter it makes.
  impl_->clock = clock;
  impl_->machine = devices;
  impl_->allSimulated();
}

PortBus::~PortBus() {
  // Runs while impl_ still owns the devices, so the pointer is valid.
  if (impl_->held) impl_->held->release();
}

// Starts again from three simulated adapters, so nothing of an earlier configuration remains, then
// puts real devices over the bases that have a path.
bool PortBus::configure(const std::string& portSetting, const std::string& logPath,
                        std::string& error) {
  Impl& m = *impl_;
  m.log.close();
  // Must come before allSimulated, which drops the pointer and may destroy the device.
  if (m.held) m.held->release();
  m.allSimulated();

  // Which device each base gets: "" for the simulation.
  const std::string setting = trimmed(portSetting);
  std::array<std::string, 3> paths;
  const std::vector<PortInfo> machine =
      setting == "auto" ? machinePorts() : std::vector<PortInfo>{};
  if (!parseDevicePaths(setting, machine, paths, error)) return false;
  // Finding no usable port is no error with auto: the user is told and the simulation stays.
  if (setting == "auto" && m.machine && paths == std::array<std::string, 3>{})
    reportToStandardError(
        "fenk: FENK_PORT=auto: the machine has no parallel port at 888, 632 or 956; "
        "all three are simulated");

  // Keyed by path, so that bases naming the same device share one object and it is opened once.
  std::map<std::string, std::shared_ptr<PortDevice>> opened;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) continue;
    auto& device = opened[paths[i]];
    if (!device) {
      if (!m.machine) {
        error = "FENK_PORT: " + quotedValue(paths[i]) +
                " is a device, and this edition reaches no parallel port";
        m.allSimulated();
        return false;
      }
      device = m.machine->open(paths[i], error);
      // The trial claim: a port that another program keeps stops the start here.
      if (device && !device->claim(error)) device.reset();
      if (!device) {
        opened.clear();
        m.allSimulated();
        return false;
      }
      // The claim was only a test; the lasting one is made by turnTo, when a base is first used or
      // claimed.
      device->release();
    }
    m.devices[i] = device;
    m.paths[i] = paths[i];
    m.sims[i] = nullptr;
  }

  if (!logPath.empty() && !m.log.open(logPath, error)) return false;
  return true;
}

// Compares the port behind each printer route with the port behind each configured device, since
// two different paths may lead to the same port.
bool PortBus::checkPrinterRoutes(const std::array<std::string, 3>& routes,
                                 std::string& error) const {
  const Impl& m = *impl_;
  if (!m.machine) return true;
  for (std::size_t n = 0; n < routes.size(); ++n) {
    if (routes[n].empty() || routes[n][0] == '|') continue;
    const std::string behind = m.machine->portBehind(routes[n]);
    if (behind.empty()) continue;
    for (std::size_t i = 0; i < m.paths.size(); ++i) {
      if (m.paths[i].empty() || m.machine->portBehind(m.paths[i]) != behind) continue;
      error = "FENK_LPT" + std::to_string(n + 1) + "=" + shownValue(routes[n]) +
              " prints on the parallel port that FENK_PORT gives to " +
              std::to_string(kParallelPorts[i].base) + " (" + shownValue(m.paths[i]) +
              "): a dump would wait for as long as fenk holds that port";
      return false;
    }
  }
  return true;
}

// Any address outside the three bases needs no claim and counts as success.
bool PortBus::claimBase(int base, std::string& error) {
  const int i = parallelPortIndex(base);
  if (i < 0) return true;
  return impl_->turnTo(impl_->devices[static_cast<std::size_t>(i)].get(), error);
}

std::string PortBus::devicePath(int base) const {
  const int i = parallelPortIndex(base);
  return i < 0 ? "" : impl_->paths[static_cast<std::size_t>(i)];
}

std::vector<PortInfo> PortBus::machinePorts() const {
  return impl_->machine ? impl_->machine->ports() : std::vector<PortInfo>{};
}

// Even a read may change the current device: route releases the old port and claims the new one
// first.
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
  // Keeps the low 16 bits, so 66424 reaches 888 and -1 becomes 65535.
  port &= 0xFFFF;
  const auto byte = static_cast<std::uint8_t>(value);
  if (port == kGraphicsIndex || port == kGraphicsData) {
    screen_.graphicsControllerOut(port, byte);
    // The copy lets portIn read back the last byte written, as no parallel port covers these
    // addresses.
    impl_->registers[static_cast<std::size_t>(port)] = byte;
    return;
  }
  // Recorded before the device acts, whereas portIn can record only after the read has given a
  // value.
  impl_->log.record(true, port, byte);
  int reg = 0;
  if (PortDevice* device = impl_->route(port, reg))
    device->write(reg, byte);
  else
    impl_->registers[static_cast<std::size_t>(port)] = byte;
}

void PortBus::setSimulationSettings(const state::ChannelSettings* settings) {
  // Only the pointer is stored, so the settings must outlive its use here.
  impl_->simulationSettings = settings;
  for (SimulatedAdapter* sim : impl_->sims)
    if (sim) sim->setSimulationSettings(settings);
}

// Null for an unknown base and for one with a real device. The bus keeps ownership, and configure
// replaces the adapters, so the pointer must not be kept across it.
SimulatedAdapter* PortBus::simulatedAdapter(int base) {
  const int i = parallelPortIndex(base);
  return i < 0 ? nullptr : impl_->sims[static_cast<std::size_t>(i)];
}

void PortBus::flushLog() {
  impl_->log.flush();
}

}  // namespace fenk::platform
