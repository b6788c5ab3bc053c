// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev backend.
#include "platform/ppdev/port_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

constexpr std::uint8_t kDirectionBit = 0x20;

class SystemPpdevCalls final : public PpdevCalls {
 public:
  int openDevice(const std::string& path) override {
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  int control(int fd, unsigned long request, void* arg) override {
    // Only the claim is timed, because it is the request that sleeps while another program holds
    // the port; claim() relies on the EINTR this yields.
    if (request == PPCLAIM)
      return callWithin(kClaimTry_ms, [&] { return ::ioctl(fd, request, arg); });
    return ::ioctl(fd, request, arg);
  }
  int closeDevice(int fd) override { return ::close(fd); }
  void pause(int ms) override {
    // 40 ms becomes 0 s and 40,000,000 ns. nanosleep writes the unslept rest back into `left`, so
    // a signal does not cut the pause short.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  int deviceNumber(const std::string& path, unsigned& major, unsigned& minor) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    // stat succeeds on a plain file or directory, so errno is set by hand to give the caller a
    // reason.
    if (!S_ISCHR(st.st_mode)) {
      errno = ENODEV;
      return -1;
    }
    major = ::major(st.st_rdev);
    minor = ::minor(st.st_rdev);
    return 0;
  }
};

// The timer's signal only has to end the sleeping call.
void ignoreTimer(int) {}

timespec after_ms(int ms) {
  return timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}

}  // namespace

int callWithin(int wait_ms, const std::function<int()>& call) {
  struct sigaction quiet {};
  struct sigaction before {};
  quiet.sa_handler = ignoreTimer;
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;  // no SA_RESTART: the signal must end the call
  // Without the handler a SIGALRM would end the process, so no timer is started and the call runs
  // with no time limit.
  if (sigaction(SIGALRM, &quiet, &before) != 0) return call();
  sigset_t alarm, mask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  // A blocked SIGALRM would stay pending and never interrupt the sleeping call.
  pthread_sigmask(SIG_UNBLOCK, &alarm, &mask);

  sigevent event{};
  // Sent to the process as a whole, the signal could be taken by another thread, leaving this one
  // asleep.
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = ::gettid();
  timer_t timer{};
  const bool timed = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
  if (timed) {
    const itimerspec when{after_ms(wait_ms), after_ms(wait_ms)};
    timer_settime(timer, 0, &when, nullptr);
  }
  const int result = call();
  // The clean-up calls below may overwrite errno, by which claim() tells a timeout from a real
  // failure.
  const int callErrno = errno;
  // A signal already sent is taken here, by the handler above, when timer_delete returns.
  if (timed) timer_delete(timer);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  // The old disposition returns last: with the timer still running, its signal could meet the
  // default action and end the process.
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
  return std::unique_ptr<PpdevPort>(new PpdevPort(path, calls, fd));
}

// The release comes first, as PPRELEASE needs the descriptor still open.
PpdevPort::~PpdevPort() {
  release();
  closeDevice();
}

void PpdevPort::closeDevice() {
  if (fd_ >= 0) calls_.closeDevice(fd_);
  // −1 makes a second close harmless and tells claim() to open the device afresh.
  fd_ = -1;
}

bool PpdevPort::claim(std::string& error) {
  if (claimed_) return true;
  int claimErrno = 0;
  // The first try can use the descriptor from open(); later ones reopen it. With every try timing
  // out, that is 40 × 10 ms of waiting and 39 × 40 ms of pauses, 1960 ms in all.
  for (int tries = 1;; ++tries) {
    if (fd_ < 0) fd_ = calls_.openDevice(path_);
    if (fd_ < 0) {
      error = "cannot open the parallel port " + shownValue(path_) + ": " + std::strerror(errno);
      return false;
    }
    if (calls_.control(fd_, PPCLAIM, nullptr) == 0) {
      claimed_ = true;
      setDirection(reverse_);
      return true;
    }
    claimErrno = errno;
    // A try that ran out of time found the port held by another program. It stays in
    // the driver's queue while the device is open, and a second try on the same open
    // would queue it twice: the device is closed between the tries.
    closeDevice();
    // Only a timeout is worth another try; any other failure ends the loop with its own errno.
    if (claimErrno != EINTR) break;
    if (tries == kClaimTries) {
      claimErrno = EBUSY;
      break;
    }
    calls_.pause(kClaimPause_ms);
  }
  error = "cannot claim the parallel port " + shownValue(path_) + ": " + std::strerror(claimErrno);
  return false;
}

void PpdevPort::release() {
  if (!claimed_) return;
  calls_.control(fd_, PPRELEASE, nullptr);
  claimed_ = false;
}

void PpdevPort::setDirection(bool reverse) {
  int dir = reverse ? 1 : 0;
  // A port that cannot switch direction keeps its data lines as outputs.
  if (calls_.control(fd_, PPDATADIR, &dir) == 0) reverse_ = reverse;
}

std::uint8_t PpdevPort::read(int reg) {
  unsigned char value = 0xFF;
  if (!claimed_) return value;
  switch (reg) {
    case kDataRegister:
      if (calls_.control(fd_, PPRDATA, &value) != 0) value = 0xFF;
      return value;
    case kStatusRegister:
      if (calls_.control(fd_, PPRSTATUS, &value) != 0) value = 0xFF;
      return value;
    default:
      if (calls_.control(fd_, PPRCONTROL, &value) != 0) return 0xFF;
      // With reverse_ set, 0x0C from the driver is returned as 0x2C; with it clear, as 0x0C.
      return static_cast<std::uint8_t>((value & ~kDirectionBit) | (reverse_ ? kDirectionBit : 0));
  }
}

void PpdevPort::write(int reg, std::uint8_t value) {
  if (!claimed_) return;
  unsigned char byte = value;
  if (reg == kDataRegister) {
    calls_.control(fd_, PPWDATA, &byte);
  } else if (reg == kControlRegister) {
    const bool reverse = (value & kDirectionBit) != 0;
    // The data lines are switched before the control lines change. Writing 0x2C while reverse_ is
    // false first asks for input, then sends the byte; writing it again skips the switch.
    if (reverse != reverse_) setDirection(reverse);
    calls_.control(fd_, PPWCONTROL, &byte);
  }
}

}  // namespace fenk::platform
