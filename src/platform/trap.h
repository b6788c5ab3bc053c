// The hand-off from a failing platform operation to the error trap in force.
// A failing operation calls fail(number); the handler installed by the program
// reports (or stays silent), sets errorFlag and returns, and the operation then
// returns to its caller as if it had completed, without further effect.
#pragma once

#include <functional>

namespace fenk::platform {

using TrapHandler = std::function<void(int errorNumber)>;

class Trap {
 public:
  // Replaces the handler in force; there is no stack of handlers.
  void install(TrapHandler handler) { handler_ = std::move(handler); }
  // Called by every platform operation that fails, with the failure's number.
  // Before any handler is installed the platform reports on stderr and ends the process.
  void fail(int errorNumber) const;

 private:
  TrapHandler handler_;
};

// Failure numbers the platform reports.
namespace err {
inline constexpr int kBadArgument = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

}  // namespace fenk::platform
