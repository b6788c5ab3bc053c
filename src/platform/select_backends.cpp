// Choosing the platform's parts from the settings.
#include "platform/font_cp437.h"
#include "platform/headless/video_headless.h"
#include "platform/platform.h"
#include "platform/sdl/video_sdl.h"

namespace fenk::platform {

std::unique_ptr<Platform> createPlatform(const Settings& settings, std::string commandLine,
                                         std::string& error) {
  PlatformParts parts;
  const bool window = settings.video == "window";
  parts.video = window ? makeSdlVideo(settings) : makeHeadlessVideo();
  parts.sound = (window && settings.sound) ? makeSdlSound() : std::make_unique<SilentSound>();
  parts.time = makeSystemTimeSource();
  parts.font = std::make_unique<Font8x8>(builtinFont());
  if (!settings.fontPath.empty() && !loadPsfFont(settings.fontPath, *parts.font, error)) return nullptr;
  parts.printerRoutes = settings.lpt;
  parts.commandLine = std::move(commandLine);
  auto p = std::make_unique<Platform>(std::move(parts));
  p->keys.setTimeout_s(settings.keysTimeout_s);
  if (!p->ports.configure(settings.port, settings.portLog, error)) return nullptr;
  return p;
}

}  // namespace fenk::platform
