// PortBus: byte access to the I/O ports. The graphics controller pair 0x3CE/0x3CF
// goes to the screen model's read-map select; the three parallel-port bases (888,
// 632, 956) go to the port device chosen by FENK_PORT (the simulated adapter by
// default, or a ppdev device); every other address is a plain register that reads
// back what was last written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fenk::platform {

class ScreenModel;

class PortBus {
 public:
  explicit PortBus(ScreenModel& screen);
  ~PortBus();
  PortBus(const PortBus&) = delete;
  PortBus& operator=(const PortBus&) = delete;

  // Chooses the parallel-port devices from FENK_PORT ("sim", a ppdev path, or a list
  // mapping base addresses to devices) and opens the access log (FENK_PORT_LOG, "" for
  // none). False with a message when a device cannot be opened or claimed.
  bool configure(const std::string& portSetting, const std::string& logPath, std::string& error);

  std::uint8_t portIn(int port);
  void portOut(int port, int value);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  ScreenModel& screen_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fenk::platform
