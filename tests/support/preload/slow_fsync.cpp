// SPDX-License-Identifier: GPL-3.0-or-later
// A disk that flushes slowly, for the kill tests: preloaded (LD_PRELOAD) into a program,
// every fsync and fdatasync waits FENK_TEST_FSYNC_DELAY_MS (default 20) before it
// flushes, so that a kill at a random moment lands in the middle of a save's steps
// rather than in the gaps between them.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {

void pause() {
  static const long delay_ms = [] {
    const char* v = std::getenv("FENK_TEST_FSYNC_DELAY_MS");
    return v != nullptr && *v != '\0' ? std::atol(v) : 20L;
  }();
  timespec t{delay_ms / 1000, (delay_ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

template <class Call>
Call next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  pause();
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  pause();
  return real(fd);
}
