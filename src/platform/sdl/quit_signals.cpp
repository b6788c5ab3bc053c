// The signal handler only writes a byte into a pipe; a thread blocked on the pipe's
// other end turns it into an SDL event, which is safe there and wakes the event wait.
#include "platform/sdl/quit_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace fenk::platform {

namespace {

int pipeFds[2] = {-1, -1};
struct sigaction oldInt, oldTerm;

constexpr char kSignalled = 'q';
constexpr char kStop = 'x';

extern "C" void onQuitSignal(int) {
  const int saved = errno;
  const char c = kSignalled;
  [[maybe_unused]] ssize_t n = write(pipeFds[1], &c, 1);
  errno = saved;
}

void watch() {
  for (;;) {
    char c = 0;
    const ssize_t n = read(pipeFds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == kStop) return;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
}

}  // namespace

QuitSignals::QuitSignals() {
  if (pipeFds[0] >= 0 || pipe2(pipeFds, O_CLOEXEC) != 0) return;
  watcher_ = std::thread(watch);
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &oldInt);
  sigaction(SIGTERM, &sa, &oldTerm);
}

QuitSignals::~QuitSignals() {
  if (!watcher_.joinable()) return;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  const char c = kStop;
  [[maybe_unused]] ssize_t n = write(pipeFds[1], &c, 1);
  watcher_.join();
  close(pipeFds[0]);
  close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace fenk::platform
