// What the end-to-end tests share around a run of the fenk binary: a fresh folder for
// it to work in, and runs with exactly the environment and the address space a test
// gives. The file helpers (whole-file reads and writes, fresh folders) are
// support/test_files.h's.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/address_space.h"
#include "support/test_files.h"

namespace fenk::test {

// A new, empty folder for a run: freshFolder's.
inline std::filesystem::path freshRunFolder(const std::string& prefix) {
  return freshFolder(prefix);
}

// Starts the fenk binary in `dir` with exactly the environment `env` ("NAME=value"
// entries), standard output and error in dir/out.txt and dir/err.txt, standard input
// from /dev/null, and its address space limited to `addressSpace_bytes` unless 0.
inline pid_t startFenk(const std::filesystem::path& dir, const std::vector<std::string>& env,
                       std::uint64_t addressSpace_bytes = 0) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(126);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (addressSpace_bytes > 0) {
    const rlimit limit{addressSpace_bytes, addressSpace_bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execle(FENK_BINARY, FENK_BINARY, static_cast<char*>(nullptr), envp.data());
  _exit(127);
}

struct FenkRun {
  int status = -1;       // the exit status, -1 when it did not exit by itself
  int signal = 0;        // the signal that ended it, if one did
  bool hung = false;     // it had not ended in time and was killed
  std::string out, err;  // what it wrote to standard output and error
};

// Waits up to `seconds` for the run started in `dir` to end; a run that takes longer
// is killed and counts as hung.
inline FenkRun finishFenk(pid_t pid, const std::filesystem::path& dir, int seconds = 60) {
  FenkRun r;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!r.hung && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (!r.hung && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = slurp(dir / "out.txt");
  r.err = slurp(dir / "err.txt");
  return r;
}

}  // namespace fenk::test
