// SPDX-License-Identifier: GPL-3.0-or-later
// The handlers only do what is safe in a signal handler: an atomic store (the
// keyboard's quit request) and a write of one byte to a pipe that never blocks.
#include "platform/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/input/keyboard.h"

namespace fenk::platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<Keyboard*> quitKeys{nullptr};
std::atomic<int> wakeWrite{-1};
std::atomic<bool> installed{false};
struct sigaction before[3];

extern "C" void onQuitSignal(int) {
  const int saved = errno;
  if (Keyboard* keys = quitKeys.load()) keys->requestQuit();
  const char c = 'q';
  // A full pipe is readable already.
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite.load(), &c, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(Keyboard* keys) {
  static_assert(std::atomic<Keyboard*>::is_always_lock_free &&
                std::atomic<int>::is_always_lock_free);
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
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  // Calls the signal interrupts go on; waits that must end watch wakeFd.
  sa.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &before[i]);
}

QuitSignals::~QuitSignals() {
  if (wakeFd_ < 0) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before[i], nullptr);
  quitKeys = nullptr;
  ::close(wakeWrite.exchange(-1));
  ::close(wakeFd_);
  installed = false;
}

}  // namespace fenk::platform
