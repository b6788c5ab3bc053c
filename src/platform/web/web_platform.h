// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend assembled, for the web edition's main (main.cpp): the canvas video
// (video_web.h), Web Audio (sound_web.h), the page's clock (clock_web.h), the text screen
// (text_screen_web.h) and the work folder kept in the browser's storage (host_files_web.h),
// with the built-in glyphs and the LPTn.PRN printer files.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/platform.h"

namespace fenk::platform {

// A platform on the page's canvas and keyboard; `commandLine` as DOS handed it over,
// text mode output to `textScreen`, which must outlive the platform.
std::unique_ptr<Platform> makeWebPlatform(std::string commandLine, std::ostream& textScreen);

// What the page asks of the run while the program waits (page_exports_web.cpp): whether
// a file is open on the channel, and keeping the settings when the page goes away
// (`keepSettings`, true when they were written). The web edition's main hands both over
// before the run starts.
void answerPageRequests(Platform& io, std::function<bool()> keepSettings);

// Tells the page that the run has ended with `status` (it shows the closing text and a
// way to start again); returns `status`.
int endWebRun(int status);

}  // namespace fenk::platform
