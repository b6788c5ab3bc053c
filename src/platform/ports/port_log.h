// SPDX-License-Identifier: GPL-3.0-or-later
// PortLog: the FENK_PORT_LOG record of the parallel-port traffic, one line per
// access in the order made ("out 0x37A 0x02", "in 0x379 0x7F", hexadecimal). A run
// of N > 1 identical consecutive lines is written once with " xN" appended, so a
// status line polled for minutes stays one line. The run in progress is written
// when a different line comes, on flush, when the log closes and at process exit.
// A write that fails (a full disk, a reader that went away) is reported once on
// standard error, and the log ends there.
//
// The log is bounded: update mode repeats its pass for as long as it runs, and the
// status reads of each pass vary in number with the timing, so passes rarely repeat
// line for line. Once the next line would take the file past its limit (64 MiB by
// default), a last line notes that the log ends there, "log ends: limit of N bytes
// reached; the accesses from here on are not logged", one line on standard error says
// the same, and nothing more is written. Every line before the note is as it would be
// without the bound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace fenk::platform {

// The most a port log holds, its closing note included.
inline constexpr std::int64_t kPortLogLimit_bytes = std::int64_t{64} << 20;

class PortLog {
 public:
  explicit PortLog(std::int64_t limit_bytes = kPortLogLimit_bytes);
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
  // Writes the closing note and ends the log.
  void stopAtLimit();

  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;  // a failure was reported
  bool isOut_ = false;
  int port_ = 0;
  std::uint8_t value_ = 0;
  long long count_ = 0;  // length of the run in progress, 0 for none
  std::int64_t limit_bytes_;
  std::string limitNote_;            // portLogLimitNote(limit_bytes_) with its line end
  std::int64_t written_bytes_ = 0;   // the file's length, lines written so far
  std::int64_t lastLine_bytes_ = 0;  // the length of the last line written
};

// The note that ends a log that has reached `limit_bytes`, without its line end.
std::string portLogLimitNote(std::int64_t limit_bytes);

// Formats one log line without its line end: "out 0x378 0xCA", "in 0x379 0x77 x3".
std::string portLogLine(bool isOut, int port, std::uint8_t value, long long count = 1);

}  // namespace fenk::platform
