// SPDX-License-Identifier: GPL-3.0-or-later
// PrinterDevices: where the printer devices "LPT1" … "LPT3" send their bytes, routed
// by FENK_LPT1 … FENK_LPT3. A route is one of
//   a file path       the job is appended to the file (created when missing), so
//                     the jobs of one run and of later runs follow one another; it is
//                     opened as a save would write (AppendedFile, staging.h), and a
//                     job that cannot be written whole, or that the program's quit
//                     cut short, is taken back;
//   a device path     an existing character device, FIFO or anything under /dev/
//                     (such as /dev/usb/lp0), opened for writing only;
//   "|command"        the job is piped to the standard input of `/bin/sh -c command`
//                     (a spooler that takes raw jobs, say); the job ends when the
//                     command has read it all and exited.
// An empty route means the file LPTn.PRN in the current directory. Bytes go out
// unchanged and in order; nothing is added or translated.
//
// Nothing waits for ever: a device or FIFO is opened without waiting (a FIFO that
// nothing reads from is a device that does not answer), and a device, FIFO or command
// that takes its time is waited for in short slices, between which the quit watch is
// asked; when it says the program is to quit, the wait ends as a failure (24).
//
// Failure numbers (from the operating system's error, see printerFailure):
//   61 Disk full         a file route's disk is full (or the file would grow too large)
//   75 Path/File access  a file route that a link or file of another user's stands
//                        for, or a file with other names (hard links)
//   27 Out of paper      the device is full
//   25 Printer fault     the device reports an I/O error
//   24 Printer fault     the device is not there or does not answer; a wait given up
//                        because the program is to quit
//   57 Device I/O error  anything else: no permission, a command that ended before
//                        it had read the whole job (bytes left unread in its input,
//                        however small the job) or that exited with a failure status
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fenk::platform {

class HostFiles;

class PrinterDevices {
 public:
  // routes[n − 1] is the route of LPTn; empty means the file LPTn.PRN in the current directory.
  explicit PrinterDevices(std::array<std::string, 3> routes);
  ~PrinterDevices();
  PrinterDevices(const PrinterDevices&) = delete;
  PrinterDevices& operator=(const PrinterDevices&) = delete;

  // Opens LPTn (n = 1 … 3) for one job, ending a job still open; 0 on success,
  // otherwise the failure number (a device that cannot be opened: 24, 25, 27, 57;
  // an n outside 1 … 3: 52).
  int open(int n);
  // Sends every byte, in order; 0 when all went out, otherwise the failure number
  // (24, 25, 27, 57; 52 when no job is open). After a failure part of the bytes may
  // have gone out.
  int write(std::string_view bytes);
  // Ends the job: closes the file or device, or closes the command's input and waits
  // for it to exit. 0, 57 when the command left part of the job unread (unless a write
  // reported that already), exited with a failure status or was killed, 24 when the
  // wait was given up, or the failure number of an error the close reported. Closing
  // with no job open is no failure.
  int close();
  // Routes every later call on files, devices and pipes through `host` (tests:
  // FaultyFiles); the host's file system until then. No job may be open.
  void useHostFiles(HostFiles& host);
  // Asked between the slices of a wait on a route; true ends the wait (the program is
  // to quit). Without one, waits end only when the route answers.
  void setQuitWatch(std::function<bool()> watch) { quitWatch_ = std::move(watch); }
  // Asked before a printer device is opened and before each write to it: true while
  // another program holds the parallel port behind it, where the driver would sleep
  // out of reach of the quit watch. The route then waits in slices, as above.
  void setPortHeldWatch(std::function<bool(const std::string&)> watch) {
    portHeldWatch_ = std::move(watch);
  }
  bool isOpen() const;

  // The route LPTn takes (the default filled in), for messages and tests.
  std::string routeOf(int n) const;
  // Why the last call that failed failed: the host's error (errno, 0 when none said it)
  // and the reason in words (empty when the host error says it).
  int failureErrno() const;
  std::string failureReason() const;

  struct Impl;

 private:
  int openFile(HostFiles& host, const std::string& route);

  // 0 once the watch says the port is free; 24 when the program is to quit first.
  int waitWhilePortHeld(const std::string& device);
  std::array<std::string, 3> routes_;
  std::function<bool()> quitWatch_;
  std::function<bool(const std::string&)> portHeldWatch_;
  HostFiles* host_;
  std::unique_ptr<Impl> impl_;
};

// The printer failure number for an operating-system error number (errno).
int printerFailure(int errnoValue);

}  // namespace fenk::platform
