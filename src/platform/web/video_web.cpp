// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas and the page's key queue as a video backend.
#include "platform/web/video_web.h"

#include <cstdint>
#include <string>

#include "platform/screen/screen_model.h"
#include "platform/web/keys_web.h"
#include "platform/web/page_bridge_web.h"

namespace fenk::platform {

namespace {

// Keeps a pointer to the last presented screen model and draws it only when the program waits.
// present() just marks the picture as pending; pumpEvents() and pause_us() draw it, give the
// browser its turn and then move the page's queued keys into the key buffer. A presented model
// must therefore stay alive until closeGraphics() or the next present().
class WebVideo final : public VideoBackend {
 public:
  bool openGraphics() override {
    web::showGraphics(true);
    pending_ = true;
    return true;
  }
  void closeGraphics() override {
    model_ = nullptr;
    web::showGraphics(false);
  }
  void present(const ScreenModel& model) override {
    if (&model != model_ || model.shownVersion() != shownVersion_ ||
        model.shownPage() != shownPage_)
      pending_ = true;
    model_ = &model;
  }
  void pumpEvents(KeyBuffer& keys, int timeout_ms) override {
    // A poll with timeout 0 skips drawing and yielding until kYieldEvery_ms has passed since the
    // last yield, but still collects keys.
    if (timeout_ms != 0 || web::now_ms() - lastYield_ms_ >= kYieldEvery_ms) {
      drawPending();
      web::waitForEvent(timeout_ms);
      lastYield_ms_ = web::now_ms();
    }
    takeKeys(keys);
  }
  void pause_us(KeyBuffer& keys, int us) override {
    drawPending();
    // Rounds up to whole milliseconds, so 1 us waits 1 ms and 1001 us waits 2; rounding down would
    // turn short pauses into none.
    web::waitForEvent(us <= 0 ? 0 : (us + 999) / 1000);
    lastYield_ms_ = web::now_ms();
    takeKeys(keys);
  }
  bool hasKeyboard() const override { return true; }

 private:
  void drawPending() {
    if (!pending_ || model_ == nullptr) return;
    web::drawPage(model_->pageData(model_->shownPage()));
    shownVersion_ = model_->shownVersion();
    shownPage_ = model_->shownPage();
    pending_ = false;
  }
  static void takeKeys(KeyBuffer& keys) {
    char code[64];
    char key[64];
    for (int mods; (mods = web::takeKeyEvent(code, sizeof code, key, sizeof key)) >= 0;) {
      std::string k = webKeyString(code, key, static_cast<unsigned>(mods));
      if (!k.empty()) keys.push_back(std::move(k));
    }
  }

  const ScreenModel* model_ = nullptr;
  std::uint64_t shownVersion_ = 0;
  int shownPage_ = -1;
  bool pending_ = false;
  double lastYield_ms_ = 0;
};

}  // namespace

std::unique_ptr<VideoBackend> makeWebVideo() {
  return std::make_unique<WebVideo>();
}

}  // namespace fenk::platform
