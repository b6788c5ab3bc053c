// Choosing the platform's parts from the settings, and wiring the key script and its
// shots into the keyboard.
#include "platform/font_cp437.h"
#include "platform/headless/video_headless.h"
#include "platform/key_script.h"
#include "platform/platform.h"
#include "platform/png_writer.h"
#include "platform/sdl/video_sdl.h"

namespace fenk::platform {

// Loads the key script, picks a backend for each part, builds the Platform from those parts and
// only then connects the key script to the screen and the quit signal. The first step that fails
// returns null, and whatever was built by then is released by its owning pointer.
std::unique_ptr<Platform> createPlatform(const Settings& settings, std::string commandLine,
                                         std::string& error) {
  // A bad script is refused before any window opens or anything is drawn.
  std::vector<ScriptStep> script;
  if (!settings.keysPath.empty() && !loadKeyScript(settings.keysPath, script, error))
    return nullptr;

  PlatformParts parts;
  const bool window = settings.video == "window";
  parts.video = window ? makeSdlVideo(settings) : makeHeadlessVideo();
  // Sound needs both a window and the setting, so a run without a window stays silent even with
  // sound on.
  parts.sound = (window && settings.sound) ? makeSdlSound() : std::make_unique<SilentSound>();
  parts.time = makeSystemTimeSource();
  parts.font = std::make_unique<Font8x8>(builtinFont());
  if (!settings.fontPath.empty() && !loadPsfFont(settings.fontPath, *parts.font, error))
    return nullptr;
  parts.printerRoutes = settings.lpt;
  parts.commandLine = std::move(commandLine);
  auto p = std::make_unique<Platform>(std::move(parts));
  if (!p->ports.configure(settings.port, settings.portLog, error)) return nullptr;

  p->keys.setTimeout_s(settings.keysTimeout_s);
  // The handler keeps a reference into the heap-held Platform, which stays valid when the owning
  // pointer is returned.
  p->video().setQuitHandler([&keys = p->keys] { keys.requestQuit(); });
  const ScreenModel& model = p->screen.model();
  p->keys.setShotWriter([&model](const std::string& file, int page) {
    std::string why;
    // A negative page means the page shown when the shot is taken, not when this writer was set.
    const int which = page < 0 ? model.shownPage() : page;
    if (!writeIndexedPng(file, model.pageData(which), kScreenWidth, kScreenHeight, why))
      reportToStandardError("fenk: shot not written: " + why);
  });
  if (!settings.keysPath.empty()) p->keys.setScript(std::move(script));
  return p;
}

}  // namespace fenk::platform
