// SPDX-License-Identifier: GPL-3.0-or-later
// The calls waiting for the main thread, a pipe that is readable while there are any
// (the window's own X11 wait watches it), and an SDL event for SDL's wait.
#include "platform/sdl/main_thread_calls.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace fenk::platform {

namespace {

// SDL itself is one per process, and so is its main thread.
struct Calls {
  std::mutex mutex;
  std::vector<std::pair<MainThreadCall, void*>> waiting;
  std::atomic<bool> any{false};
  int pipe[2] = {-1, -1};
  Calls() {
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) pipe[0] = pipe[1] = -1;
  }
};

Calls& calls() {
  static auto* c = new Calls;  // never destroyed: a worker may still ask at exit
  return *c;
}

void drain(int fd) {
  char buf[64];
  while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace

void callOnMainThread(MainThreadCall fn, void* arg) {
  Calls& c = calls();
  {
    std::lock_guard lock(c.mutex);
    c.waiting.emplace_back(fn, arg);
    c.any = true;
  }
  const char b = 'c';
  [[maybe_unused]] const ssize_t n = c.pipe[1] >= 0 ? ::write(c.pipe[1], &b, 1) : 0;
  // SDL's own wait (video drivers other than X11) wakes only for an event.
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  }
}

int mainThreadCallsFd() {
  return calls().pipe[0];
}

void runMainThreadCalls() {
  Calls& c = calls();
  if (!c.any) return;
  std::vector<std::pair<MainThreadCall, void*>> now;
  {
    std::lock_guard lock(c.mutex);
    drain(c.pipe[0]);
    now.swap(c.waiting);
    c.any = false;
  }
  for (const auto& [fn, arg] : now) fn(arg);
}

void dropMainThreadCalls(void* arg) {
  Calls& c = calls();
  std::lock_guard lock(c.mutex);
  std::erase_if(c.waiting, [arg](const auto& call) { return call.second == arg; });
  c.any = !c.waiting.empty();
  if (!c.any) drain(c.pipe[0]);
}

}  // namespace fenk::platform
