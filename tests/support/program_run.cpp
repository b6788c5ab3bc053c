// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for the end-to-end tests: fork, the child's set-up, exec, and the
// wait with its hang limit.
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/test_files.h"

// Runs programs as child processes and collects their results. The constructor settles the output
// files, forks and execs; ended() polls for the exit, finish() repeats that until a deadline, then
// decodes the raw status and reads the files back. The flag reaped_ ties these together: once the
// child has been waited for, its pid may belong to another process and must not be signalled or
// waited for again.
extern char** environ;

namespace fenk::test {

namespace {

// A name for the files that catch a run's output, unique in this process.
std::filesystem::path catchName() {
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         ("fenk-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

// "FENK_*" compares only the first five characters, while "PATH" matches "PATH=/bin" but not
// "PATHS=x", because '=' must follow the name.
bool named(const std::string& entry, const std::string& name) {
  if (!name.empty() && name.back() == '*')
    return entry.compare(0, name.size() - 1, name, 0, name.size() - 1) == 0;
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

// Writes all of `bytes` to `fd` and closes it; a reader that ends early only stops it.
void feed(int fd, std::string bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, a reader that has gone shows up here as a failed write.
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

RunningProgram::RunningProgram(const Launch& launch) {
  out_ = launch.outFile;
  err_ = launch.errFile;
  if (out_.empty() || err_.empty()) {
    const auto base = catchName();
    if (out_.empty()) out_ = base.string() + ".out";
    if (err_.empty()) err_ = base.string() + ".err";
    removeCaught_ = true;
  }
  if (!out_.is_absolute()) out_ = launch.dir / out_;
  if (!err_.is_absolute()) err_ = launch.dir / err_;
  int pipeFds[2] = {-1, -1};
  // Close-on-exec matters for the write end: a program holding a copy of it would never see the
  // end of its own input. If the pipe fails, pid_ stays -1 and finish() reports that nothing
  // started.
  if (launch.input && ::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before the fork: after it, only plain calls.
  std::vector<std::string> argStrings{launch.program};
  argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
  // These arrays point into argStrings and envStrings, which must not change or go away before the
  // exec; each ends in the null pointer that execvpe needs.
  std::vector<char*> argv, envp;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = launch.env;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = launch.dir.string(), inFile = launch.inputFile.string();
  const std::string outFile = out_.string(), errFile = err_.string();

  pid_ = ::fork();
  if (pid_ == 0) {
    // Changing folder first makes a relative input file name count from the launch folder. Status
    // 126 means the set-up failed, 127 below that the exec did.
    if (::chdir(dir.c_str()) != 0) _exit(126);
    const int in = launch.input ? pipeFds[0] : ::open(inFile.c_str(), O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (launch.addressSpace_bytes > 0) {
      const rlimit limit{launch.addressSpace_bytes, launch.addressSpace_bytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    // Has to follow the dup2 calls, which would open these descriptors again.
    for (const int fd : launch.closedStreams) ::close(fd);
    // An ignored signal stays ignored across exec, so a write beyond the limit then fails with
    // EFBIG instead of killing the program.
    if (launch.fileSize_bytes > 0) {
      ::signal(SIGXFSZ, launch.fileSizeSignalKept ? SIG_DFL : SIG_IGN);
      const rlimit limit{launch.fileSize_bytes, launch.fileSize_bytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (launch.input) {
    ::close(pipeFds[0]);
    if (pid_ < 0) {
      ::close(pipeFds[1]);
      return;
    }
    // A reader that stops early must not end this process with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // A thread of its own lets input larger than the pipe's buffer flow while the caller waits. It
    // works on a copy of the bytes, so `launch` may go away, and it closes the write end, which
    // gives the program its end of input.
    std::thread(feed, pipeFds[1], *launch.input).detach();
  }
}

RunningProgram::~RunningProgram() {
  // The wait after the kill keeps a dropped child from staying behind as a zombie.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (removeCaught_) {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove(out_, ec);
    std::filesystem::remove(err_, ec);
  }
}

void RunningProgram::signal(int sig) const {
  if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

bool RunningProgram::ended() {
  // A program that never started counts as ended, so loops that wait on this do not spin forever.
  if (pid_ <= 0 || reaped_) return true;
  if (::waitpid(pid_, &rawStatus_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

ProgramRun RunningProgram::finish(int seconds) {
  ProgramRun r;
  if (pid_ <= 0) {
    r.err = "the program could not be started";
    return r;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ended()) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &rawStatus_, 0);
      reaped_ = true;
      r.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A hung run keeps status -1 and signal 0; the SIGKILL sent above is not reported as the
  // program's own end.
  if (!r.hung && WIFEXITED(rawStatus_)) r.status = WEXITSTATUS(rawStatus_);
  if (!r.hung && WIFSIGNALED(rawStatus_)) r.signal = WTERMSIG(rawStatus_);
  // Read after a hang as well, so a test can show how far the program got.
  r.out = slurp(out_);
  r.err = slurp(err_);
  return r;
}

ProgramRun runProgram(const Launch& launch, int seconds) {
  RunningProgram program(launch);
  return program.finish(seconds);
}

std::vector<std::string> environmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& unset) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool drop = false;
    for (const std::string& name : unset) drop = drop || named(entry, name);
    // Inherited entries that `set` replaces are dropped first: "A=1" removes any "A=..." so that
    // the name does not appear twice.
    for (const std::string& s : set) drop = drop || named(entry, s.substr(0, s.find('=')));
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

std::vector<std::string> environmentWith(std::initializer_list<std::string> set,
                                         std::initializer_list<std::string> unset) {
  // Building vectors explicitly selects the other overload; passing the lists on as they are would
  // call this one again.
  return environmentWith(std::vector<std::string>(set), std::vector<std::string>(unset));
}

ProgramRun runShell(const std::filesystem::path& dir, const std::string& command) {
  Launch launch;
  launch.program = "/bin/sh";
  launch.args = {"-c", command};
  launch.env = environmentWith({}, {});
  launch.dir = dir;
  return runProgram(launch, 240);
}

bool takesQuitSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // No readable status file is taken to mean the process is gone, which ends the caller's wait.
  if (!status) return true;
  // Signal n is bit n-1 in these masks: 1, 2 and 15 give 0x4003.
  const unsigned long quit = 1ul << (SIGHUP - 1) | 1ul << (SIGINT - 1) | 1ul << (SIGTERM - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) != 0 && line.rfind("SigCgt:", 0) != 0) continue;
    // All three must stand in the same mask; two blocked and one caught do not count.
    if ((std::stoul(line.substr(7), nullptr, 16) & quit) == quit) return true;
  }
  return false;
}

}  // namespace fenk::test
