// SPDX-License-Identifier: GPL-3.0-or-later
// The trap's hand-off, and the failure lines on standard error.
#include "platform/trap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "platform/diagnostics.h"
#include "platform/exit_status.h"

namespace fenk::platform {

// Turns a failure into one line of text and passes its number to the installed handler. `fail`
// records the detail and the count, writes the line if reports are on, then runs the handler;
// control returns to the failing operation when the handler does. `writeLine` serves failures and
// notices alike.
std::string failureLine(int errorNumber, const FailureDetail& d) {
  std::string line = "fenk: ";
  if (d.operation.empty() && d.subject.empty() && d.reason.empty() && d.hostErrno == 0)
    return line + "error " + std::to_string(errorNumber);
  line += d.operation;
  if (!d.subject.empty()) line += (d.operation.empty() ? "" : " ") + shownValue(d.subject);
  line += ": ";
  if (!d.reason.empty()) {
    line += d.reason;
  } else if (d.hostErrno != 0) {
    line += std::strerror(d.hostErrno);
  } else {
    line += "error " + std::to_string(errorNumber);
  }
  return line;
}

void Trap::fail(int errorNumber) const {
  fail(errorNumber, FailureDetail{});
}

void Trap::fail(int errorNumber, const FailureDetail& detail) const {
  if (!handler_) {
    std::fprintf(stderr, "fenk: platform failure %d before any error trap was installed\n",
                 errorNumber);
    std::exit(kExitFailed);
  }
  // Stored before the handler runs, so that it can already read `lastDetail` and `failureCount`.
  last_ = detail;
  ++failures_;
  if (reports_ == TrapReports::OnStandardError && depth_ == 0 && !detail.followsLast)
    writeLine(failureLine(errorNumber, detail));
  // The destructor lowers the depth even when the handler throws; otherwise later failures would
  // write no line.
  struct Depth {
    int& n;
    explicit Depth(int& d) : n(++d) {}
    ~Depth() { --n; }
  } running(depth_);
  handler_(errorNumber);
}

void Trap::notice(const std::string& line) const {
  writeLine(line);
}

void Trap::writeLine(const std::string& line) const {
  if (out_ != nullptr) {
    *out_ << line << '\n';
    return;
  }
  reportToStandardError(line);
}

}  // namespace fenk::platform
