// PortDevice: one parallel port as the bus sees it, three byte registers addressed
// by their offset from the port's base address.
//
//   offset  register  direction
//   0       data      D0 … D7, written by the host; reads back the last value written
//   1       status    inputs from the device (bit 3 = ERROR, pin 15, 1 = high)
//   2       control   written by the host (bit 1 = AUTOFEED, pin 14, inverted: 1 = low)
#pragma once

#include <cstdint>

namespace fenk::platform {

inline constexpr int kDataRegister = 0;
inline constexpr int kStatusRegister = 1;
inline constexpr int kControlRegister = 2;

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // Never fails: a device that cannot answer gives some byte and carries on.
  virtual std::uint8_t read(int reg) = 0;
  virtual void write(int reg, std::uint8_t value) = 0;
};

}  // namespace fenk::platform
