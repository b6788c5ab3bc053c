// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker through SDL audio: square waves made on a thread of their own, so that
// neither opening the audio device nor the sound itself ever holds up the program.
#pragma once

#include <memory>

#include "platform/speaker.h"

namespace fenk::platform {

// Speaker sound through SDL audio; silent when no audio device can be opened.
std::unique_ptr<SoundBackend> makeSdlSound();

}  // namespace fenk::platform
