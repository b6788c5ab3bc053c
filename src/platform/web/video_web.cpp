// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas and the page's key queue as a video backend.
#include "platform/web/video_web.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen/screen_model.h"
#include "platform/web/keys_web.h"
#include "platform/web/page_bridge_web.h"

namespace fenk::platform {

namespace {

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
    if (timeout_ms != 0 || web::now_ms() - lastYield_ms_ >= kYieldEvery_ms) {
      drawPending(timeout_ms < 0 || timeout_ms >= kFrameInterval_ms);
      web::waitForEvent(timeout_ms);
      lastYield_ms_ = web::now_ms();
    }
    takeKeys(keys);
  }
  void pause_us(KeyBuffer& keys, int us) override {
    drawPending(us >= kFrameInterval_ms * 1000);
    web::waitForEvent(us <= 0 ? 0 : (us + 999) / 1000);
    lastYield_ms_ = web::now_ms();
    takeKeys(keys);
  }
  bool hasKeyboard() const override { return true; }

 private:
  // Hands the page the rows of the shown page that differ from those it has, as the
  // window presents only the rows that changed, and as the window does at most once a
  // display frame (a frame held back goes at the next wait that is due, and at once
  // before a wait for a key or for a frame or longer): update mode makes pages faster
  // than a display shows them, and a page never read is never drawn.
  void drawPending(bool now) {
    if (!pending_ || model_ == nullptr) return;
    if (!now && web::now_ms() - drawn_ms_ < kFrameInterval_ms) return;
    drawn_ms_ = web::now_ms();
    const std::uint8_t* page = model_->pageData(model_->shownPage());
    int first = -1, last = -1;
    if (drawn_.empty()) {
      drawn_.assign(page, page + kPagePixels);
      first = 0;
      last = kScreenHeight - 1;
    } else {
      for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
        if (std::memcmp(page + at, drawn_.data() + at, kScreenWidth) == 0) continue;
        std::memcpy(drawn_.data() + at, page + at, kScreenWidth);
        if (first < 0) first = y;
        last = y;
      }
    }
    if (first >= 0) web::drawPage(drawn_.data(), first, last - first + 1);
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
  std::vector<std::uint8_t> drawn_;  // the page as the page's canvas has it
  double drawn_ms_ = -kFrameInterval_ms;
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
