// SIGINT and SIGTERM as a request to quit: while a QuitSignals exists, either signal
// puts SDL_QUIT into SDL's event queue, which also ends a wait for events at once.
// (SDL's own handlers only set a flag that a blocked wait never looks at.)
#pragma once

#include <thread>

namespace fenk::platform {

class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  bool active() const { return watcher_.joinable(); }

 private:
  std::thread watcher_;
};

}  // namespace fenk::platform
