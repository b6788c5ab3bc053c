// SPDX-License-Identifier: GPL-3.0-or-later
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
//
// The driver's claim sleeps for as long as another process holds the port; the backend
// waits at most kClaimWait_ms for it and then gives up as on a busy port.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ports/port_device.h"

namespace fenk::platform {

// The system calls the backend makes; tests put a stand-in for the device here.
// Each returns as its system call does: −1 with errno set on failure.
class PpdevCalls {
 public:
  virtual ~PpdevCalls() = default;
  virtual int openDevice(const std::string& path) = 0;  // open(path, O_RDWR)
  // ioctl; a PPCLAIM of a port that another process holds fails with EINTR once it
  // has waited kClaimWait_ms.
  virtual int control(int fd, unsigned long request, void* arg) = 0;
  virtual int closeDevice(int fd) = 0;
};

// The real open, ioctl and close.
PpdevCalls& systemPpdevCalls();

// How long opening waits for a port that another process holds claimed.
constexpr int kClaimWait_ms = 2000;

// Runs `call`, a system call that sleeps until it is interrupted, with a timer that
// interrupts it once wait_ms have passed (and again every tenth of a second after, should
// the first signal come before the call sleeps): the call then fails with EINTR. The
// timer's signal (SIGALRM, to this thread only) and its handler exist only during the
// call; the disposition and mask it found are put back. The disposition is the
// process's, so two threads must not be in callWithin at once. Returns the call's
// result with its errno.
int callWithin(int wait_ms, const std::function<int()>& call);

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
