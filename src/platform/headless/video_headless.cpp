// Headless backend: presenting is nothing; waiting for an event is a plain sleep.
#include "platform/headless/video_headless.h"

#include <time.h>

namespace fenk::platform {

namespace {

class HeadlessVideo final : public VideoBackend {
 public:
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const ScreenModel&) override {}
  void pumpEvents(KeyBuffer&, int timeout_ms) override {
    if (timeout_ms <= 0) return;
    timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  bool hasKeyboard() const override { return false; }
};

}  // namespace

std::unique_ptr<VideoBackend> makeHeadlessVideo() {
  return std::make_unique<HeadlessVideo>();
}

}  // namespace fenk::platform
