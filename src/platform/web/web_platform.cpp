// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's parts put together.
#include "platform/web/web_platform.h"

#include "platform/screen/fonts.h"
#include "platform/web/clock_web.h"
#include "platform/web/host_files_web.h"
#include "platform/web/page_bridge_web.h"
#include "platform/web/sound_web.h"
#include "platform/web/video_web.h"

namespace fenk::platform {

// Gathers the browser's video, sound, time source and font into one Platform and attaches the host
// files last, since that call needs the finished object. endWebRun serves the other end of the
// run, passing its status to the page.
std::unique_ptr<Platform> makeWebPlatform(std::string commandLine, std::ostream& textScreen) {
  PlatformParts parts;
  parts.video = makeWebVideo();
  parts.sound = makeWebSound();
  parts.time = makeWebTimeSource();
  parts.font = std::make_unique<Font8x8>(installedFont());
  parts.commandLine = std::move(commandLine);
  parts.textOut = &textScreen;
  auto p = std::make_unique<Platform>(std::move(parts));
  p->files.useHostFiles(webHostFiles());
  return p;
}

int endWebRun(int status) {
  web::runEnded(status);
  // Handed back unchanged, so a caller can report and return in one expression.
  return status;
}

}  // namespace fenk::platform
