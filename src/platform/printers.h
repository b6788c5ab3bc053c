// PrinterDevices: where the printer devices "LPT1" … "LPT3" send their bytes, routed
// by FENK_LPT1 … FENK_LPT3 (a file, a device, or "|command"). Bytes go out unchanged
// and in order.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace fenk::platform {

class PrinterDevices {
 public:
  // routes[n − 1] is the route of LPTn; empty means the file LPTn.PRN in the current directory.
  explicit PrinterDevices(std::array<std::string, 3> routes);
  ~PrinterDevices();
  PrinterDevices(const PrinterDevices&) = delete;
  PrinterDevices& operator=(const PrinterDevices&) = delete;

  // Opens LPTn (n = 1 … 3) for one job; 0 on success, otherwise the failure number.
  int open(int n);
  // 0 when every byte went out, otherwise the failure number (24, 25, 27, 57).
  int write(std::string_view bytes);
  // Ends the job; 0 or a failure number.
  int close();
  bool isOpen() const;

  struct Impl;

 private:
  std::array<std::string, 3> routes_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fenk::platform
