// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the end-to-end tests start a built program (fenk, its tools, or a shell
// around them) as a child process: its arguments, its whole environment, the folder it
// works in, its standard input, where its standard output and error are caught, and
// the limits it runs under; then its exit status or the signal that ended it, and
// what it wrote. A run that has not ended in time is killed and counts as hung.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace fenk::test {

struct Launch {
  std::string program;              // a path, or a name looked up in PATH
  std::vector<std::string> args;    // the arguments after the program's name
  std::vector<std::string> env;     // the whole environment, "NAME=value" entries
  std::filesystem::path dir = ".";  // the folder it works in
  // Standard input: the bytes given, through a pipe; else the file (/dev/null unless set).
  std::optional<std::string> input;
  std::filesystem::path inputFile = "/dev/null";
  // Where standard output and error go. Left empty they are caught in files outside
  // `dir`, so that the folder holds only what the program made, and removed after.
  std::filesystem::path outFile, errFile;
  std::uint64_t addressSpace_bytes = 0;  // a limit on its address space, unless 0
  std::uint64_t fileSize_bytes = 0;  // a limit on the files it writes (SIGXFSZ ignored), unless 0
  // SIGXFSZ left at its default under that limit, as a shell leaves it: the program
  // must ignore it itself.
  bool fileSizeSignalKept = false;
  // Standard descriptors (0, 1, 2) the program starts with closed.
  std::vector<int> closedStreams;
};

struct ProgramRun {
  int status = -1;       // the exit status, -1 when it did not exit by itself
  int signal = 0;        // the signal that ended it, if one did
  bool hung = false;     // it had not ended in time and was killed
  std::string out, err;  // what it wrote to standard output and error
};

// A started program. It is killed when it is dropped before it has been waited for.
class RunningProgram {
 public:
  explicit RunningProgram(const Launch& launch);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // Sends it signal `sig`.
  void signal(int sig) const;
  // True once it has ended (and then finish() returns at once).
  bool ended();
  // Waits up to `seconds` for its end; one that takes longer is killed and counts as hung.
  ProgramRun finish(int seconds = 60);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int rawStatus_ = 0;
  std::filesystem::path out_, err_;
  bool removeCaught_ = false;
};

// Starts `launch` and waits for its end, as RunningProgram::finish does.
ProgramRun runProgram(const Launch& launch, int seconds = 60);

// This process's environment with the entries named in `unset` (names, or prefixes
// ending in '*': "FENK_*") taken out and the "NAME=value" entries of `set` put in.
std::vector<std::string> environmentWith(std::initializer_list<std::string> set,
                                         std::initializer_list<std::string> unset = {});
std::vector<std::string> environmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& unset);

// Runs `command` with /bin/sh in folder `dir`, in this process's environment; for the
// tests whose command is a pipeline or needs the shell's words.
ProgramRun runShell(const std::filesystem::path& dir, const std::string& command);

// True once the process `pid` holds SIGINT, SIGTERM and SIGHUP back or has handlers of
// its own for them (or is gone): from the first instruction of fenk's own on. Before
// it, the loader is still mapping the program's libraries.
bool takesQuitSignals(pid_t pid);

}  // namespace fenk::test
