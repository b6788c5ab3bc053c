// SPDX-License-Identifier: GPL-3.0-or-later
// The port access log with its run-length lines.
#include "platform/ports/port_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

// Open logs, so that a run that ends the process with exit() still leaves its last
// line in the file.
// Never destroyed, so that it outlives the exit handler that reads it.
std::vector<PortLog*>& openLogs() {
  static auto* logs = new std::vector<PortLog*>;
  return *logs;
}

void flushOpenLogs() {
  // A copy: a log whose write fails leaves the list.
  const std::vector<PortLog*> logs = openLogs();
  for (PortLog* log : logs) log->flush();
}

}  // namespace

std::string portLogLine(bool isOut, int port, std::uint8_t value, long long count) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s 0x%03X 0x%02X", isOut ? "out" : "in", port, value);
  if (count > 1) std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " x%lld", count);
  return buf;
}

std::string portLogLimitNote(std::int64_t limit_bytes) {
  return "log ends: limit of " + std::to_string(limit_bytes) +
         " bytes reached; the accesses from here on are not logged";
}

PortLog::PortLog(std::int64_t limit_bytes)
    : limit_bytes_(limit_bytes), limitNote_(portLogLimitNote(limit_bytes) + '\n') {}

PortLog::~PortLog() {
  close();
}

bool PortLog::open(const std::string& path, std::string& error) {
  close();
  // Opened without waiting: a FIFO that nothing reads would block a plain open for
  // ever, and is refused at once instead (ENXIO), like a device that does not answer.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int e = errno;
    error = "cannot write the port log " + shownValue(path) + ": " +
            (e == ENXIO ? std::string("a FIFO that nothing reads") : std::strerror(e));
    return false;
  }
  // Writes wait as they would on any file.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  // A reader of a FIFO or pipe that goes away makes the next write fail (EPIPE), which
  // is reported; it must not end the program.
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) std::signal(SIGPIPE, SIG_IGN);
  file_ = ::fdopen(fd, "w");
  if (!file_) {
    error = "cannot write the port log " + shownValue(path) + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  path_ = path;
  written_bytes_ = 0;
  lastLine_bytes_ = 0;
  static const bool hooked = std::atexit(flushOpenLogs) == 0;
  (void)hooked;
  openLogs().push_back(this);
  return true;
}

void PortLog::close() {
  if (!file_) return;
  writeRun();
  if (!file_) return;
  if (std::fclose(file_) != 0) reportFailure(errno);
  file_ = nullptr;
  count_ = 0;
  auto& logs = openLogs();
  std::erase(logs, this);
}

void PortLog::reportFailure(int e) {
  if (failed_) return;
  failed_ = true;
  reportToStandardError("fenk: the port log " + shownValue(path_) + " could not be written (" +
                        std::strerror(e) + "); the accesses from here on are not logged");
}

void PortLog::stopAfterFailure(int e) {
  reportFailure(e);
  std::FILE* f = file_;
  file_ = nullptr;
  count_ = 0;
  std::fclose(f);
  std::erase(openLogs(), this);
}

void PortLog::stopAtLimit() {
  count_ = 0;
  if (std::fwrite(limitNote_.data(), 1, limitNote_.size(), file_) != limitNote_.size())
    return stopAfterFailure(errno);
  std::FILE* f = file_;
  file_ = nullptr;
  std::erase(openLogs(), this);
  if (std::fclose(f) != 0) return reportFailure(errno);
  failed_ = true;
  reportToStandardError("fenk: the port log " + shownValue(path_) + " has reached its limit of " +
                        std::to_string(limit_bytes_) +
                        " bytes; the accesses from here on are not logged");
}

void PortLog::writeRun() {
  if (count_ == 0) return;
  std::string line = portLogLine(isOut_, port_, value_, count_);
  line += '\n';
  const auto size = static_cast<std::int64_t>(line.size());
  const auto noteSize = static_cast<std::int64_t>(limitNote_.size());
  if (written_bytes_ + size + noteSize > limit_bytes_) return stopAtLimit();
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size())
    return stopAfterFailure(errno);
  written_bytes_ += size;
  lastLine_bytes_ = size;
}

void PortLog::flush() {
  if (!file_) return;
  const long at = std::ftell(file_);
  writeRun();
  if (!file_) return;
  if (std::fflush(file_) != 0) return stopAfterFailure(errno);
  // The run may go on: step back so that its line is written again, longer, over
  // this one. Where the file cannot be repositioned, the run ends here.
  if (count_ > 0 && (at < 0 || std::fseek(file_, at, SEEK_SET) != 0))
    count_ = 0;
  else if (count_ > 0)
    written_bytes_ -= lastLine_bytes_;
}

}  // namespace fenk::platform
