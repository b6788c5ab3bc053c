// SPDX-License-Identifier: GPL-3.0-or-later
// The handlers only do what is safe in a signal handler: an atomic store (the
// keyboard's quit request), a write of one byte to a pipe that never blocks, and in
// the tools unlink and raise. The marks they read are written only while the quit
// signals are held back, so that a handler never sees half of one.
#include "platform/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/input/keyboard.h"

namespace fenk::platform {

namespace {

sigset_t quitSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kQuitSignals) sigaddset(&set, s);
  return set;
}

void letQuitSignalsThrough() {
  const sigset_t set = quitSet();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

std::atomic<Keyboard*> quitKeys{nullptr};
std::atomic<int> wakeWrite{-1};
std::atomic<bool> installed{false};
struct sigaction before[std::size(kQuitSignals)];

extern "C" void onQuitSignal(int) {
  const int saved = errno;
  if (Keyboard* keys = quitKeys.load()) keys->requestQuit();
  const char c = 'q';
  // A full pipe is readable already.
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite.load(), &c, 1);
  errno = saved;
}

// The files the tools' handler removes.
struct Mark {
  std::atomic<bool> set{false};
  char path[4096];
};
std::array<Mark, 8> marks;

extern "C" void removeMarkedAndEnd(int sig) {
  for (Mark& m : marks)
    if (m.set.load()) ::unlink(m.path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // taken once the handler returns, as the signal is held back in it
}

}  // namespace

QuitSignals::QuitSignals(Keyboard* keys) {
  static_assert(std::atomic<Keyboard*>::is_always_lock_free &&
                std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
  if (installed.exchange(true)) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    installed = false;
    return;
  }
  wakeFd_ = fds[0];
  wakeWrite = fds[1];
  quitKeys = keys;
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sa.sa_mask = quitSet();
  // Calls the signal interrupts go on; waits that must end watch wakeFd.
  sa.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &sa, &before[i]);
  letQuitSignalsThrough();
}

QuitSignals::~QuitSignals() {
  if (wakeFd_ < 0) return;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &before[i], nullptr);
  quitKeys = nullptr;
  ::close(wakeWrite.exchange(-1));
  ::close(wakeFd_);
  installed = false;
}

void holdQuitSignals() {
  const sigset_t set = quitSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void endOnQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = removeMarkedAndEnd;
  sa.sa_mask = quitSet();
  for (const int s : kQuitSignals) {
    struct sigaction old {};
    // A signal the caller ignores (nohup) stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      ::sigaction(s, &sa, nullptr);
  }
  letQuitSignalsThrough();
}

int removeOnQuit(const std::string& path) {
  if (path.empty() || path.size() >= sizeof marks[0].path) return -1;
  const QuitSignalsHeld held;
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (marks[k].set.load()) continue;
    std::memcpy(marks[k].path, path.c_str(), path.size() + 1);
    marks[k].set = true;
    return static_cast<int>(k);
  }
  return -1;
}

void keepOnQuit(int mark) {
  if (mark < 0 || mark >= static_cast<int>(marks.size())) return;
  const QuitSignalsHeld held;
  marks[static_cast<std::size_t>(mark)].set = false;
}

QuitSignalsHeld::QuitSignalsHeld() {
  const sigset_t set = quitSet();
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

QuitSignalsHeld::~QuitSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace fenk::platform
