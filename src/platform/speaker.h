// SPDX-License-Identifier: GPL-3.0-or-later
// Speaker: the PC speaker's beep and tone. The sound itself comes from a backend:
// silent (headless/sound_silent.h) or SDL audio (sdl/sound_sdl.h).
#pragma once

namespace fenk::platform {

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  virtual void beep() = 0;
  // A square-ish tone; may return before it has ended.
  virtual void tone(double frequency_hz, double duration_ms) = 0;
};

class Speaker {
 public:
  explicit Speaker(SoundBackend& backend) : backend_(backend) {}
  void beep() { backend_.beep(); }
  // duration in clock ticks of 1/18.2 s.
  void playTone(double frequency_hz, double duration_ticks) {
    backend_.tone(frequency_hz, duration_ticks * 1000.0 / 18.2);
  }

 private:
  SoundBackend& backend_;
};

}  // namespace fenk::platform
