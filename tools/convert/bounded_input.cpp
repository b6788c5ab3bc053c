// SPDX-License-Identifier: GPL-3.0-or-later
// The deadline of fenk-convert's reading.
#include "bounded_input.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/exit_status.h"

namespace fenk::convert {

namespace {

// The line the deadline writes, made before the alarm is set.
char deadlineLine[4352];
std::size_t deadlineLength = 0;

extern "C" void onDeadline(int) {
  [[maybe_unused]] const ssize_t n = ::write(2, deadlineLine, deadlineLength);
  ::_exit(platform::kExitFailed);
}

}  // namespace

// The line and the handler have to be in place before the alarm starts. A path too long for the
// buffer cuts the line.
ReadDeadline::ReadDeadline(const std::string& path) {
  const std::string line = "fenk-convert: " + path + ": reading it takes longer than " +
                           std::to_string(kReadDeadline_s) + " s\n";
  deadlineLength = std::min(line.size(), sizeof deadlineLine);
  std::memcpy(deadlineLine, line.data(), deadlineLength);
  struct sigaction sa {};
  sa.sa_handler = onDeadline;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGALRM, &sa, nullptr);
  ::alarm(kReadDeadline_s);
}

// A process has a single alarm, so two of these must not overlap: the end of one would cancel the
// other's.
ReadDeadline::~ReadDeadline() {
  ::alarm(0);
}

}  // namespace fenk::convert
