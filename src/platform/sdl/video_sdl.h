// The SDL2 window backend and SDL audio for the speaker.
#pragma once

#include <memory>

#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/video_backend.h"

namespace fenk::platform {

// The window; its openGraphics fails when no window can be made.
std::unique_ptr<VideoBackend> makeSdlVideo(const Settings& settings);
// Speaker sound through SDL audio; silent when no audio device can be opened.
std::unique_ptr<SoundBackend> makeSdlSound();

}  // namespace fenk::platform
