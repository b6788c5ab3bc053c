// The browser backend: video on the canvas, keys from the page's queue, sound through
// Web Audio, the clock from performance.now(), text to the page's text screen.
#include "platform/web/web_platform.h"

#include <cmath>
#include <cstdint>
#include <ostream>
#include <streambuf>

#include "platform/input/cp437_text.h"
#include "platform/screen/fonts.h"
#include "platform/web/keys_web.h"
#include "platform/web/web_page.h"

namespace fenk::platform {

namespace {

// A loop that polls without waiting hands the browser its turn this often.
constexpr double kYieldEvery_ms = 50.0;

class WebVideo final : public VideoBackend {
 public:
  bool openGraphics() override {
    web::showGraphics(true);
    shownVersion_ = ~std::uint64_t{0};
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
      drawPending();
      web::waitForEvent(timeout_ms);
      lastYield_ms_ = web::now_ms();
    }
    takeKeys(keys);
  }
  void pause_us(KeyBuffer& keys, int us) override {
    drawPending();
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
  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  int shownPage_ = -1;
  bool pending_ = false;
  double lastYield_ms_ = 0;
};

class WebSound final : public SoundBackend {
 public:
  void beep() override { web::playTone(800.0, 250.0); }
  void tone(double frequency_hz, double duration_ms) override {
    if (frequency_hz > 0 && duration_ms > 0) web::playTone(frequency_hz, duration_ms);
  }
};

class WebTime final : public TimeSource {
 public:
  LocalTime now() const override {
    int f[7];
    web::localTime(f);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
  }
  std::int64_t monotonic_ms() const override {
    return static_cast<std::int64_t>(std::floor(web::now_ms()));
  }
  std::int64_t monotonic_us() const override {
    return static_cast<std::int64_t>(std::floor(web::now_ms() * 1000.0));
  }
};

// The text after the graphics screen: code page 437 bytes, shown as Unicode.
class TextScreenBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const std::string utf8 = utf8FromCp437(static_cast<unsigned char>(c));
    web::writeText(utf8.data(), static_cast<int>(utf8.size()));
    return c;
  }
};

TextScreenBuffer textBuffer;
std::ostream textScreen(&textBuffer);

}  // namespace

std::unique_ptr<Platform> makeWebPlatform(std::string commandLine) {
  PlatformParts parts;
  parts.video = std::make_unique<WebVideo>();
  parts.sound = std::make_unique<WebSound>();
  parts.time = std::make_unique<WebTime>();
  parts.font = std::make_unique<Font8x8>(builtinFont());
  parts.commandLine = std::move(commandLine);
  parts.textOut = &textScreen;
  return std::make_unique<Platform>(std::move(parts));
}

int endWebRun(int status) {
  textScreen.flush();
  web::runEnded(status);
  return status;
}

}  // namespace fenk::platform
