// The hand-off from a failing platform operation to the error trap in force.
// A failing operation calls fail(number); the handler installed by the program
// reports (or stays silent), sets errorFlag and returns, and the operation then
// returns to its caller as if it had completed, without further effect. The numbers,
// their names and texts are in errors.h.
#pragma once

#include <functional>

#include "platform/errors.h"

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

}  // namespace fenk::platform
