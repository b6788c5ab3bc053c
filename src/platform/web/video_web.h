// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's video: the shown page on the canvas, keys from the page's queue.
//
// Waiting: every wait of the program sleeps in the page (ASYNCIFY) until a key event or
// its deadline, so that a program at its menu costs the page nothing. The screen is
// drawn when the program waits, which is when the browser shows anything at all, at
// most once a display frame; a loop that only polls gives the browser its turn every
// kYieldEvery_ms.
#pragma once

#include <memory>

#include "platform/video_backend.h"

namespace fenk::platform {

// A loop that polls without waiting hands the browser its turn this often.
inline constexpr double kYieldEvery_ms = 50.0;
// The shortest time between two pages handed to the canvas: a display frame at 60 Hz.
inline constexpr double kFrameInterval_ms = 1000.0 / 60.0;

std::unique_ptr<VideoBackend> makeWebVideo();

}  // namespace fenk::platform
