// SPDX-License-Identifier: GPL-3.0-or-later
// The silent speaker of headless runs and of FENK_SOUND=off: every sound is nothing.
#pragma once

#include "platform/speaker.h"

namespace fenk::platform {

class SilentSound final : public SoundBackend {
 public:
  void beep() override {}
  void tone(double, double) override {}
};

}  // namespace fenk::platform
