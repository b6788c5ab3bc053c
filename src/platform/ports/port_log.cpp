// The port access log with its run-length lines.
#include "platform/ports/port_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  for (PortLog* log : openLogs()) log->flush();
}

}  // namespace

std::string portLogLine(bool isOut, int port, std::uint8_t value, long long count) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s 0x%03X 0x%02X", isOut ? "out" : "in", port, value);
  if (count > 1) std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " x%lld", count);
  return buf;
}

PortLog::~PortLog() {
  close();
}

bool PortLog::open(const std::string& path, std::string& error) {
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write the port log " + path + ": " + std::strerror(errno);
    return false;
  }
  static const bool hooked = std::atexit(flushOpenLogs) == 0;
  (void)hooked;
  openLogs().push_back(this);
  return true;
}

void PortLog::close() {
  if (!file_) return;
  writeRun();
  std::fclose(file_);
  file_ = nullptr;
  count_ = 0;
  auto& logs = openLogs();
  std::erase(logs, this);
}

void PortLog::writeRun() {
  if (count_ == 0) return;
  std::string line = portLogLine(isOut_, port_, value_, count_);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_);
}

void PortLog::flush() {
  if (!file_) return;
  const long at = std::ftell(file_);
  writeRun();
  std::fflush(file_);
  // The run may go on: step back so that its line is written again, longer, over
  // this one. Where the file cannot be repositioned, the run ends here.
  if (count_ > 0 && (at < 0 || std::fseek(file_, at, SEEK_SET) != 0)) count_ = 0;
}

}  // namespace fenk::platform
