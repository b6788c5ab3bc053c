// PpdevPort: a real parallel port reached through the Linux ppdev driver
// (/dev/parportN). The port is claimed when it is opened and released when the
// object goes; the data lines are switched to output. Register access maps to the
// driver's calls:
//
//   register  read        write
//   data      PPRDATA     PPWDATA
//   status    PPRSTATUS   (ignored: the status lines are inputs)
//   control   PPRCONTROL  PPWCONTROL; bit 5 (data direction) through PPDATADIR
//
// The driver keeps only the four line bits of the control register; bit 5 is read
// back from the direction last set, so a read-modify-write keeps it.
#pragma once

#include <memory>
#include <string>

#include "platform/ports/port_device.h"

namespace fenk::platform {

// The system calls the backend makes; tests put a stand-in for the device here.
// Each returns as its system call does: −1 with errno set on failure.
class PpdevCalls {
 public:
  virtual ~PpdevCalls() = default;
  virtual int openDevice(const std::string& path) = 0;                // open(path, O_RDWR)
  virtual int control(int fd, unsigned long request, void* arg) = 0;  // ioctl
  virtual int closeDevice(int fd) = 0;
};

// The real open, ioctl and close.
PpdevCalls& systemPpdevCalls();

class PpdevPort final : public PortDevice {
 public:
  // Opens and claims the device and sets the data lines to output; null with a
  // message when it cannot be opened or claimed.
  static std::unique_ptr<PpdevPort> open(const std::string& path, PpdevCalls& calls,
                                         std::string& error);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  // A read the driver refuses gives 0xFF, as lines that nothing drives.
  std::uint8_t read(int reg) override;
  void write(int reg, std::uint8_t value) override;
  const std::string& path() const { return path_; }

 private:
  PpdevPort(std::string path, PpdevCalls& calls, int fd)
      : path_(std::move(path)), calls_(calls), fd_(fd) {}
  void setDirection(bool reverse);

  std::string path_;
  PpdevCalls& calls_;
  int fd_;
  bool reverse_ = false;
};

}  // namespace fenk::platform
