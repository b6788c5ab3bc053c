// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev backend.
#include "platform/ports/port_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

// Turns register reads and writes into ppdev ioctls on a claimed descriptor. Opening goes open,
// claim, direction, and an object exists only once the claim has succeeded, so its destructor can
// release and close without checking. The claim alone runs under a timer, through callWithin;
// register traffic goes straight to the driver. reverse_ holds the direction last accepted, and
// control reads and writes both depend on it.
constexpr std::uint8_t kDirectionBit = 0x20;

class SystemPpdevCalls final : public PpdevCalls {
 public:
  int openDevice(const std::string& path) override { return ::open(path.c_str(), O_RDWR); }
  int control(int fd, unsigned long request, void* arg) override {
    if (request == PPCLAIM)
      return callWithin(kClaimWait_ms, [&] { return ::ioctl(fd, request, arg); });
    return ::ioctl(fd, request, arg);
  }
  int closeDevice(int fd) override { return ::close(fd); }
};

// The timer's signal only has to end the sleeping call.
void ignoreTimer(int) {}

timespec after_ms(int ms) {
  // Split in two because tv_nsec must stay below one second: 2000 ms gives {2, 0}, 100 ms gives
  // {0, 100000000}.
  return timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}

}  // namespace

int callWithin(int wait_ms, const std::function<int()>& call) {
  struct sigaction quiet {};
  struct sigaction before {};
  quiet.sa_handler = ignoreTimer;
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;  // no SA_RESTART: the signal must end the call
  // Without the handler SIGALRM could end the process, so the call then runs with no time limit.
  if (sigaction(SIGALRM, &quiet, &before) != 0) return call();
  sigset_t alarm, mask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  // Blocked in this thread, the signal would stay pending and never interrupt the call.
  pthread_sigmask(SIG_UNBLOCK, &alarm, &mask);

  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = ::gettid();
  timer_t timer{};
  const bool timed = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
  if (timed) {
    // The repeat interval comes first, then the first expiry: a wait_ms of 2000 fires at 2.0 s,
    // 2.1 s, 2.2 s and so on. A wait_ms of 0 would leave the timer disarmed.
    const itimerspec when{after_ms(100), after_ms(wait_ms)};
    timer_settime(timer, 0, &when, nullptr);
  }
  const int result = call();
  // Saved because the cleanup below may change errno, which the caller reads to tell EINTR from
  // other failures.
  const int callErrno = errno;
  // A signal already sent is taken here, by the handler above, when timer_delete returns.
  if (timed) timer_delete(timer);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  errno = callErrno;
  return result;
}

PpdevCalls& systemPpdevCalls() {
  static SystemPpdevCalls calls;
  return calls;
}

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& path, PpdevCalls& calls,
                                           std::string& error) {
  const int fd = calls.openDevice(path);
  if (fd < 0) {
    error = "cannot open the parallel port " + shownValue(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  if (calls.control(fd, PPCLAIM, nullptr) != 0) {
    // A claim that waited its time out found the port held by another process.
    const int claimErrno = errno == EINTR ? EBUSY : errno;
    error = "cannot claim the parallel port " + shownValue(path) + ": " + std::strerror(claimErrno);
    calls.closeDevice(fd);
    return nullptr;
  }
  std::unique_ptr<PpdevPort> port(new PpdevPort(path, calls, fd));
  // Sent although reverse_ already starts false: the driver may hold another direction from
  // before.
  port->setDirection(false);
  return port;
}

PpdevPort::~PpdevPort() {
  calls_.control(fd_, PPRELEASE, nullptr);
  calls_.closeDevice(fd_);
}

void PpdevPort::setDirection(bool reverse) {
  int dir = reverse ? 1 : 0;
  // A port that cannot switch direction keeps its data lines as outputs.
  if (calls_.control(fd_, PPDATADIR, &dir) == 0) reverse_ = reverse;
}

std::uint8_t PpdevPort::read(int reg) {
  unsigned char value = 0xFF;
  switch (reg) {
    case kDataRegister:
      if (calls_.control(fd_, PPRDATA, &value) != 0) value = 0xFF;
      return value;
    case kStatusRegister:
      if (calls_.control(fd_, PPRSTATUS, &value) != 0) value = 0xFF;
      return value;
    default:
      if (calls_.control(fd_, PPRCONTROL, &value) != 0) return 0xFF;
      // Bit 5 of the driver's answer is dropped for the remembered one: 0x0C with reverse_ set
      // reads as 0x2C.
      return static_cast<std::uint8_t>((value & ~kDirectionBit) | (reverse_ ? kDirectionBit : 0));
  }
}

void PpdevPort::write(int reg, std::uint8_t value) {
  unsigned char byte = value;
  if (reg == kDataRegister) {
    calls_.control(fd_, PPWDATA, &byte);
  } else if (reg == kControlRegister) {
    const bool reverse = (value & kDirectionBit) != 0;
    // Switches only on a change, and before the line bits go out. A refused switch leaves reverse_
    // as it was, so the next control write asking for that direction tries again.
    if (reverse != reverse_) setDirection(reverse);
    calls_.control(fd_, PPWCONTROL, &byte);
  }
}

}  // namespace fenk::platform
