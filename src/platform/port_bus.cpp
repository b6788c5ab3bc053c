// The I/O port bus. (Placeholder: plain registers until the adapter ports land.)
#include "platform/port_bus.h"

#include <array>

#include "platform/screen_model.h"

namespace fenk::platform {

// Backs the 16-bit port space with one byte per address, zero until first written, and passes
// writes to the graphics controller pair on to the screen model as well.
struct PortBus::Impl {
  std::array<std::uint8_t, 65536> registers{};
};

PortBus::PortBus(ScreenModel& screen) : screen_(screen), impl_(std::make_unique<Impl>()) {}
PortBus::~PortBus() = default;

bool PortBus::configure(const std::string&, const std::string&, std::string&) { return true; }

std::uint8_t PortBus::portIn(int port) { return impl_->registers[static_cast<std::uint16_t>(port)]; }

void PortBus::portOut(int port, int value) {
  auto byte = static_cast<std::uint8_t>(value);
  if (port == 0x3CE || port == 0x3CF) screen_.graphicsControllerOut(port, byte);
  // The cast keeps the index inside the array by wrapping: port 0x10378 lands on 0x378.
  impl_->registers[static_cast<std::uint16_t>(port)] = byte;
}

}  // namespace fenk::platform
