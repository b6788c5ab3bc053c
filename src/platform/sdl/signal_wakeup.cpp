// SPDX-License-Identifier: GPL-3.0-or-later
// The thread that waits on the signals' descriptor and on its own stop pipe.
#include "platform/sdl/signal_wakeup.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fenk::platform {

namespace {

void watch(int signalFd, int stopFd) {
  for (;;) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) return;
    char buf[64];
    while (::read(signalFd, buf, sizeof buf) > 0) {
    }
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
}

}  // namespace

SignalWakeup::SignalWakeup(int signalFd) {
  if (signalFd < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  try {
    watcher_ = std::thread(watch, signalFd, stop_[0]);
  } catch (const std::system_error&) {
    // No thread to spare: the signals still ask to quit, seen at the next key.
  }
}

SignalWakeup::~SignalWakeup() {
  if (watcher_.joinable()) {
    const char c = 'x';
    [[maybe_unused]] const ssize_t n = ::write(stop_[1], &c, 1);
    watcher_.join();
  }
  for (int fd : stop_)
    if (fd >= 0) ::close(fd);
}

}  // namespace fenk::platform
