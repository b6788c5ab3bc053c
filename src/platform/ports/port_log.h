// PortLog: the FENK_PORT_LOG record of the parallel-port traffic, one line per
// access in the order made ("out 0x37A 0x02", "in 0x379 0x7F", hexadecimal). A run
// of N > 1 identical consecutive lines is written once with " xN" appended, so a
// status line polled for minutes stays one line. The run in progress is written
// when a different line comes, on flush, when the log closes and at process exit.
// A write that fails (a full disk, a reader that went away) is reported once on
// standard error, and the log ends there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace fenk::platform {

class PortLog {
 public:
  PortLog() = default;
  ~PortLog();
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  // Creates or empties the file; false with a message when it cannot be written. Never
  // waits: a FIFO that nothing reads is refused.
  bool open(const std::string& path, std::string& error);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  void record(bool isOut, int port, std::uint8_t value) {
    if (!file_) return;
    if (count_ > 0 && isOut == isOut_ && port == port_ && value == value_) {
      ++count_;
      return;
    }
    writeRun();
    isOut_ = isOut;
    port_ = port;
    value_ = value;
    count_ = 1;
  }
  // Puts everything in the file, the run in progress included; a run that grows
  // afterwards is rewritten in place with its new count.
  void flush();

 private:
  void writeRun();
  void reportFailure(int e);
  void stopAfterFailure(int e);

  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;  // a failure was reported
  bool isOut_ = false;
  int port_ = 0;
  std::uint8_t value_ = 0;
  long long count_ = 0;  // length of the run in progress, 0 for none
};

// Formats one log line without its line end: "out 0x378 0xCA", "in 0x379 0x77 x3".
std::string portLogLine(bool isOut, int port, std::uint8_t value, long long count = 1);

}  // namespace fenk::platform
