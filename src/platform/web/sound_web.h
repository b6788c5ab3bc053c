// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker through Web Audio: a square tone at a time, the beep as the window
// backend sounds it. The page starts its audio at the first key (browsers allow sound
// only after a user gesture) and keeps it off with sound=off.
#pragma once

#include <memory>

#include "platform/speaker.h"

namespace fenk::platform {

std::unique_ptr<SoundBackend> makeWebSound();

}  // namespace fenk::platform
