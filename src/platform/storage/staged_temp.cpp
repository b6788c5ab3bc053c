// SPDX-License-Identifier: GPL-3.0-or-later
// Unguessable temporary names and their removal at a quit signal.
#include "platform/storage/staged_temp.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"

namespace fenk::platform {

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The path the handler removes: written only while the signals are blocked, so that
// the handler never sees half of it.
char removalPath[4096];
std::atomic<bool> removalSet{false};

extern "C" void removeAndEnd(int sig) {
  if (removalSet.load()) ::unlink(removalPath);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// A number of nine digits without a leading zero: the form of the program's counters.
std::uint32_t unguessableNumber() {
  std::uint32_t n = 0;
  if (::getrandom(&n, sizeof n, 0) != static_cast<ssize_t>(sizeof n)) {
    // No entropy source: the clock's and the process's bits still vary run by run.
    n = static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&n));
  }
  return 100000000u + n % 900000000u;
}

}  // namespace

int createStagedTemp(const std::string& target, std::string& temp) {
  const std::string folder = dirName(target);
  const std::string stem =
      std::string(kHiddenPrefix) + baseName(target) + "." + std::to_string(::getpid()) + ".";
  int e = EEXIST;
  for (int attempt = 0; attempt < 16 && e == EEXIST; ++attempt) {
    temp = joinPath(folder, stem + std::to_string(unguessableNumber()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    e = errno;
  }
  temp.clear();
  return -e;
}

void removeOnQuitSignals(const std::string& temp) {
  static bool installed = false;
  sigset_t quit, before;
  sigemptyset(&quit);
  for (const int s : kQuitSignals) sigaddset(&quit, s);
  ::sigprocmask(SIG_BLOCK, &quit, &before);
  if (!installed) {
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = removeAndEnd;
    sa.sa_mask = quit;
    for (const int s : kQuitSignals) {
      struct sigaction old {};
      // A signal the caller ignores (nohup) stays ignored.
      if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
        ::sigaction(s, &sa, nullptr);
    }
  }
  const bool fits = !temp.empty() && temp.size() < sizeof removalPath;
  if (fits) std::memcpy(removalPath, temp.c_str(), temp.size() + 1);
  removalSet = fits;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

int StagedTempFile::lock(const std::string& folder) {
  return lockFolder(systemHostFiles(), folder, kSaveLockWait_ms, lock_);
}

int StagedTempFile::create(const std::string& target) {
  const int fd = createStagedTemp(target, temp_);
  if (fd >= 0) {
    target_ = target;
    removeOnQuitSignals(temp_);
  }
  return fd;
}

CommitFailure StagedTempFile::commit(bool replace) {
  HostFiles& host = systemHostFiles();
  const StagedRename rename{temp_, target_, dirName(target_)};
  const CommitFailure f =
      replace ? commitRenames(host, {rename}) : commitUnderFreeName(host, rename);
  temp_.clear();  // renamed, or removed by the commit
  removeOnQuitSignals("");
  unlockFolder(host, lock_);
  return f;
}

void StagedTempFile::drop() {
  HostFiles& host = systemHostFiles();
  if (!temp_.empty()) {
    removeOnQuitSignals("");
    host.unlink(temp_);
    temp_.clear();
  }
  unlockFolder(host, lock_);
}

QuitSignalsHeld::QuitSignalsHeld() {
  sigset_t quit;
  sigemptyset(&quit);
  for (const int s : kQuitSignals) sigaddset(&quit, s);
  ::sigprocmask(SIG_BLOCK, &quit, &before_);
}

QuitSignalsHeld::~QuitSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace fenk::platform
