// SPDX-License-Identifier: GPL-3.0-or-later
// PpdevPort: a real parallel port reached through the Linux ppdev driver
// (/dev/parportN). The device is opened at once and claimed while the bus uses it;
// after each claim the data lines are set to the direction last asked for (output at
// first). Register access maps to the driver's calls:
//
//   register  read        write
//   data      PPRDATA     PPWDATA
//   status    PPRSTATUS   (ignored: the status lines are inputs)
//   control   PPRCONTROL  PPWCONTROL; bit 5 (data direction) through PPDATADIR
//
// The driver keeps only the four line bits of the control register; bit 5 is read
// back from the direction last set, so a read-modify-write keeps it.
//
// The claim. The driver's PPCLAIM sleeps for as long as another program holds the
// port, and the driver takes one call at a time for all its ports: while a claim
// sleeps, every other program's call to ppdev, on any port, waits with it. So the
// backend never sleeps long in one claim: it tries for kClaimTry_ms, gives the driver
// back for kClaimPause_ms, and tries again, for kClaimTries tries (about two seconds),
// each try on a fresh open of the device (a try given up stays queued in the driver
// while the device is open, and the driver queues a second try on it twice). A holder
// that lets go during a try hands the port over, and one that lets go between two
// leaves it to the next.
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
  // ioctl; a PPCLAIM of a port that another program holds fails with EINTR once it
  // has waited kClaimTry_ms.
  virtual int control(int fd, unsigned long request, void* arg) = 0;
  virtual int closeDevice(int fd) = 0;
  // Sleeps `ms` milliseconds (between two tries of a claim).
  virtual void pause(int ms) = 0;
  // The device number of the device node `path` (stat's st_rdev): 0, or −1 when
  // `path` is no character device.
  virtual int deviceNumber(const std::string& path, unsigned& major, unsigned& minor) = 0;
};

// The real open, ioctl, close, sleep and stat.
PpdevCalls& systemPpdevCalls();

// One try of a claim, the pause after it and the number of tries: a port that stays
// held is refused as busy after kClaimTries × (kClaimTry_ms + kClaimPause_ms), two
// seconds; others' calls to the driver wait at most kClaimTry_ms at a time meanwhile.
constexpr int kClaimTry_ms = 10;
constexpr int kClaimPause_ms = 40;
constexpr int kClaimTries = 40;

// Runs `call`, a system call that sleeps until it is interrupted, with a timer that
// interrupts it once wait_ms have passed (and again every wait_ms after, should the
// first signal come before the call sleeps): the call then fails with EINTR. The
// timer's signal (SIGALRM, to this thread only) and its handler exist only during the
// call; the disposition and mask it found are put back. The disposition is the
// process's, so two threads must not be in callWithin at once. Returns the call's
// result with its errno.
int callWithin(int wait_ms, const std::function<int()>& call);

class PpdevPort final : public PortDevice {
 public:
  // Opens the device, unclaimed; null with a message when it cannot be opened.
  static std::unique_ptr<PpdevPort> open(const std::string& path, PpdevCalls& calls,
                                         std::string& error);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  // A read the driver refuses, or one while the port is not claimed, gives 0xFF, as
  // lines that nothing drives; a write then goes nowhere.
  std::uint8_t read(int reg) override;
  void write(int reg, std::uint8_t value) override;
  // Claims as the purpose paragraph says; a port still held after the last try is
  // refused as busy, and the device stays closed until the next claim, so that the
  // driver does not hand the port over to a claim that has given up.
  bool claim(std::string& error) override;
  void release() override;
  const std::string& path() const { return path_; }

 private:
  PpdevPort(std::string path, PpdevCalls& calls, int fd)
      : path_(std::move(path)), calls_(calls), fd_(fd) {}
  void setDirection(bool reverse);
  void closeDevice();

  std::string path_;
  PpdevCalls& calls_;
  int fd_;
  bool claimed_ = false;
  bool reverse_ = false;
};

}  // namespace fenk::platform
