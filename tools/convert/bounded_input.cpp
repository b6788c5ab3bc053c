// SPDX-License-Identifier: GPL-3.0-or-later
// Bounded reads of fenk-convert's inputs, and their deadline.
#include "bounded_input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/exit_status.h"

namespace fenk::convert {

namespace {

std::string tooLarge(std::size_t maxBytes) {
  return "larger than " + std::to_string(maxBytes) + " bytes, more than a pair can take";
}

// The line the deadline writes, made before the alarm is set.
char deadlineLine[4352];
std::size_t deadlineLength = 0;

extern "C" void onDeadline(int) {
  [[maybe_unused]] const ssize_t n = ::write(2, deadlineLine, deadlineLength);
  ::_exit(platform::kExitFailed);
}

}  // namespace

bool sizeWithin(const std::string& path, std::size_t maxBytes, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = std::string("cannot read it: ") + std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = tooLarge(maxBytes);
    return false;
  }
  return true;
}

bool readBounded(const std::string& path, std::size_t maxBytes, std::string& bytes,
                 std::string& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot read it: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    error = tooLarge(maxBytes);
    return false;
  }
  constexpr std::size_t kChunk = 64 * 1024;
  bool ok = true;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + std::min(kChunk, maxBytes + 1 - at));
    const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
    bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot read it: ") + std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (bytes.size() > maxBytes) {
      error = tooLarge(maxBytes);
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

std::string tooManyValues() {
  return "holds more than " + std::to_string(kMaxInputSamples) +
         " values, more than a pair can take";
}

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

ReadDeadline::~ReadDeadline() {
  ::alarm(0);
}

}  // namespace fenk::convert
