// SPDX-License-Identifier: GPL-3.0-or-later
// Beeps and tones handed to the page's Web Audio.
#include "platform/web/sound_web.h"

#include "platform/web/page_bridge_web.h"

namespace fenk::platform {

namespace {

constexpr double kBeepFrequency_hz = 800.0;
constexpr double kBeepDuration_ms = 250.0;

class WebSound final : public SoundBackend {
 public:
  void beep() override { web::playTone(kBeepFrequency_hz, kBeepDuration_ms); }
  void tone(double frequency_hz, double duration_ms) override {
    if (frequency_hz > 0 && duration_ms > 0) web::playTone(frequency_hz, duration_ms);
  }
};

}  // namespace

std::unique_ptr<SoundBackend> makeWebSound() {
  return std::make_unique<WebSound>();
}

}  // namespace fenk::platform
