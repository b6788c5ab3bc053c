// SPDX-License-Identifier: GPL-3.0-or-later
// The window's wake-up for quit signals (platform/quit_signals.h): while a
// SignalWakeup exists, a thread blocked on the signals' descriptor turns each signal
// into SDL_QUIT in SDL's event queue, which ends a wait for events at once. (SDL's own
// handlers only set a flag that a blocked wait never looks at.)
#pragma once

#include <thread>

namespace fenk::platform {

class SignalWakeup {
 public:
  explicit SignalWakeup(int signalFd);
  ~SignalWakeup();
  SignalWakeup(const SignalWakeup&) = delete;
  SignalWakeup& operator=(const SignalWakeup&) = delete;

 private:
  int stop_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace fenk::platform
