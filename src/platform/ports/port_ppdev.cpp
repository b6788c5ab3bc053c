// The ppdev backend.
#include "platform/ports/port_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

constexpr std::uint8_t kDirectionBit = 0x20;

class SystemPpdevCalls final : public PpdevCalls {
 public:
  int openDevice(const std::string& path) override { return ::open(path.c_str(), O_RDWR); }
  int control(int fd, unsigned long request, void* arg) override {
    return ::ioctl(fd, request, arg);
  }
  int closeDevice(int fd) override { return ::close(fd); }
};

}  // namespace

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
    error = "cannot claim the parallel port " + shownValue(path) + ": " + std::strerror(errno);
    calls.closeDevice(fd);
    return nullptr;
  }
  std::unique_ptr<PpdevPort> port(new PpdevPort(path, calls, fd));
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
      return static_cast<std::uint8_t>((value & ~kDirectionBit) | (reverse_ ? kDirectionBit : 0));
  }
}

void PpdevPort::write(int reg, std::uint8_t value) {
  unsigned char byte = value;
  if (reg == kDataRegister) {
    calls_.control(fd_, PPWDATA, &byte);
  } else if (reg == kControlRegister) {
    const bool reverse = (value & kDirectionBit) != 0;
    if (reverse != reverse_) setDirection(reverse);
    calls_.control(fd_, PPWCONTROL, &byte);
  }
}

}  // namespace fenk::platform
