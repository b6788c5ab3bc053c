// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off from a failing platform operation to the error trap in force.
// A failing operation calls fail(number), with what it knows of the failure when it
// can; the handler installed by the program reports (or stays silent), sets errorFlag
// and returns, and the operation then returns to its caller as if it had completed,
// without further effect. The numbers, their names and texts are in errors.h.
//
// A trap installed to report on standard error also gets one line there for each
// failure that does not follow from the one before, before its handler runs: the operation, the
// file or printer route, and the host's reason, ‹fenk: saving SINE.WAV: No space left on device›.
// The message line keeps its own texts; this line says why. A failure while the handler itself runs
// (the trap's own message line failing) writes no line.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/errors.h"

namespace fenk::platform {

using TrapHandler = std::function<void(int errorNumber)>;

// What a failing operation knows of its failure.
struct FailureDetail {
  std::string operation;  // what was being done: "saving", "reading", "printing to", …
  std::string subject;    // the host path, or the printer and its route; may be empty
  int hostErrno = 0;      // the host's error (errno) when the failure came from one
  std::string reason;     // the reason in words when no host error says it
  // The failure follows from one reported just before (a write to a file whose open
  // failed, the second file of a save failing for the first one's reason): the
  // handler runs as ever, but no line is written for it.
  bool followsLast = false;
};

enum class TrapReports { Silently, OnStandardError };

class Trap {
 public:
  // Replaces the handler in force; there is no stack of handlers.
  void install(TrapHandler handler, TrapReports reports = TrapReports::Silently) {
    handler_ = std::move(handler);
    reports_ = reports;
  }
  // Called by every platform operation that fails, with the failure's number and, where
  // the operation knows them, its detail. Before any handler is installed the platform
  // reports on stderr and ends the process.
  void fail(int errorNumber) const;
  void fail(int errorNumber, const FailureDetail& detail) const;
  // The detail of the failure handed over last (empty when it came without one).
  const FailureDetail& lastDetail() const { return last_; }
  // How many failures have been handed over so far: a caller that must know whether a
  // sequence failed, whatever its steps did to errorFlag, compares two counts.
  std::uint64_t failureCount() const { return failures_; }

  // A line of the platform's on standard error that reports no failure (a file read
  // only in part, say); written whatever trap is in force.
  void notice(const std::string& line) const;
  // Where the lines go: standard error, unless a test gives its own stream (nullptr:
  // standard error again).
  void setReportStream(std::ostream* out) { out_ = out; }

 private:
  void writeLine(const std::string& line) const;

  TrapHandler handler_;
  TrapReports reports_ = TrapReports::Silently;
  std::ostream* out_ = nullptr;
  mutable FailureDetail last_;
  mutable std::uint64_t failures_ = 0;
  mutable int depth_ = 0;  // handlers running: a failure inside one writes no line
};

// The line for a failure: "fenk: " + operation, the subject as shownValue shows it
// (diagnostics.h: bytes that do not print escaped, cut after 80 bytes), ": " and
// the reason (the reason in words, else the host error's text, else the failure's
// number), ‹fenk: printing to LPT1 (|lp -d office): the command exited with status 1›;
// ‹fenk: error 5› for a failure without detail.
std::string failureLine(int errorNumber, const FailureDetail& detail);

}  // namespace fenk::platform
