// SPDX-License-Identifier: GPL-3.0-or-later
// Headless backend: presenting is nothing; waiting for an event is a plain sleep,
// which a quit signal ends.
#include "platform/headless/video_headless.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

namespace fenk::platform {

namespace {

std::int64_t monotonicNow_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

class HeadlessVideo final : public VideoBackend {
 public:
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const ScreenModel&) override {}
  void pumpEvents(KeyBuffer&, int timeout_ms) override {
    if (signalled(0) || timeout_ms <= 0) return;
    const std::int64_t end = monotonicNow_ms() + timeout_ms;
    for (;;) {
      const std::int64_t left = end - monotonicNow_ms();
      if (left <= 0 || signalled(static_cast<int>(left))) return;
    }
  }
  // A short sleep that a quit signal also ends.
  void pause_us(KeyBuffer&, int us) override {
    if (us <= 0) return;
    const timespec ts{us / 1000000, (us % 1000000) * 1000L};
    pollfd p{signalFd_, POLLIN, 0};
    const int r = ::ppoll(&p, signalFd_ >= 0 ? 1 : 0, &ts, nullptr);
    if (r > 0 && (p.revents & POLLIN) != 0 && onQuit_) onQuit_();
  }
  bool hasKeyboard() const override { return false; }
  void setQuitHandler(std::function<void()> handler) override { onQuit_ = std::move(handler); }
  void watchQuitSignals(int fd) override { signalFd_ = fd; }

 private:
  // Sleeps up to timeout_ms or until a quit signal has come; true once one has, after
  // telling the quit handler.
  bool signalled(int timeout_ms) {
    pollfd p{signalFd_, POLLIN, 0};
    const int r = ::poll(&p, signalFd_ >= 0 ? 1 : 0, timeout_ms);
    if (r < 0 && errno == EINTR) return false;
    if (r <= 0 || (p.revents & POLLIN) == 0) return false;
    if (onQuit_) onQuit_();
    return true;
  }

  int signalFd_ = -1;
  std::function<void()> onQuit_;
};

}  // namespace

std::unique_ptr<VideoBackend> makeHeadlessVideo() {
  return std::make_unique<HeadlessVideo>();
}

}  // namespace fenk::platform
