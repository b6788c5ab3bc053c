// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's stand-in for the ppdev port (platform/ports/port_ppdev.cpp): a
// browser reaches no parallel port, so every port setting but the simulated adapter
// is refused, as a machine without ppdev refuses it.
#include <cerrno>

#include "platform/ports/port_ppdev.h"

namespace fenk::platform {

namespace {

class NoPpdevCalls final : public PpdevCalls {
 public:
  int openDevice(const std::string&) override { return fail(); }
  int control(int, unsigned long, void*) override { return fail(); }
  int closeDevice(int) override { return fail(); }

 private:
  static int fail() {
    errno = ENODEV;
    return -1;
  }
};

}  // namespace

PpdevCalls& systemPpdevCalls() {
  static NoPpdevCalls calls;
  return calls;
}

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& path, PpdevCalls&,
                                           std::string& error) {
  error = path + ": there is no parallel port in a browser";
  return nullptr;
}

// No port is ever opened; these only complete the class.
PpdevPort::~PpdevPort() {
  calls_.closeDevice(fd_);
}
std::uint8_t PpdevPort::read(int) {
  return reverse_ ? 0xFF : 0xFF;
}
void PpdevPort::write(int, std::uint8_t) {}
void PpdevPort::setDirection(bool reverse) {
  reverse_ = reverse;
}

}  // namespace fenk::platform
