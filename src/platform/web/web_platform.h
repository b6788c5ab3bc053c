// The browser backend assembled: the canvas video, Web Audio, the page's clock and the
// text screen, for main_web.cpp to build the platform from.
//
// Waiting: every wait of the program sleeps in the page (ASYNCIFY) until a key event or
// its deadline, so that a program at its menu costs the page nothing. The screen is
// drawn when the program waits, which is when the browser shows anything at all; a
// loop that only polls gives the browser its turn every kYieldEvery_ms.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace fenk::platform {

// A platform on the page's canvas and keyboard; `commandLine` as DOS handed it over.
std::unique_ptr<Platform> makeWebPlatform(std::string commandLine);

// Tells the page that the run has ended with `status` (it shows the closing text and a
// way to start again); returns `status`.
int endWebRun(int status);

}  // namespace fenk::platform
