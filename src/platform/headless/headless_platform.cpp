// SPDX-License-Identifier: GPL-3.0-or-later
// The headless platform, assembled.
#include "platform/headless/headless_platform.h"

#include "platform/headless/sound_silent.h"
#include "platform/headless/video_headless.h"
#include "platform/screen/fonts.h"

namespace fenk::platform {

// Takes the parts over by moving them. Video, sound and time get their defaults here; routes, port
// devices, command line and textOut pass through even when empty. textOut is a plain pointer, so
// no ownership moves with it.
std::unique_ptr<Platform> makeHeadlessPlatform(HeadlessParts parts) {
  PlatformParts made;
  made.video = parts.video ? std::move(parts.video) : makeHeadlessVideo();
  made.sound = parts.sound ? std::move(parts.sound) : std::make_unique<SilentSound>();
  made.time = parts.time ? std::move(parts.time) : makeSystemTimeSource();
  made.font = std::make_unique<Font8x8>(installedFont());
  made.printerRoutes = std::move(parts.printerRoutes);
  made.portDevices = std::move(parts.portDevices);
  made.commandLine = std::move(parts.commandLine);
  made.textOut = parts.textOut;
  return std::make_unique<Platform>(std::move(made));
}

// makeHeadlessPlatform doesn't call this, so a caller that needs the start-up screen does so on
// the finished platform.
void openStartupScreen(Platform& io) {
  io.screen.openGraphics();
  io.screen.setTextGrid(43);
  io.screen.setScreenPages(0, 0);
}

}  // namespace fenk::platform
