// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: the screen model alone, with no window and no keyboard.
// Keys come only from the key script; shots are the way to see the screen.
#pragma once

#include <memory>

#include "platform/video_backend.h"

namespace fenk::platform {

std::unique_ptr<VideoBackend> makeHeadlessVideo();

}  // namespace fenk::platform
