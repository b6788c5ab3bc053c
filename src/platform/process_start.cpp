// SPDX-License-Identifier: GPL-3.0-or-later
// Standard descriptors and the file size signal, set up at the start of a program.
#include "platform/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace fenk::platform {

void openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free descriptor is the closed one: open takes it.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

void ignoreFileSizeSignal() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
}

}  // namespace fenk::platform
