// SPDX-License-Identifier: GPL-3.0-or-later
// Quieting the audio libraries and the no-device line.
#include "platform/sdl/audio_messages.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/platform.h"

namespace fenk::platform {

namespace {

// ALSA's error handler takes printf-style arguments; this one drops them.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietAudioLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // SDL opens ALSA's library by this name itself, so both share one handler. The
    // handle stays open for the life of the process, as SDL's does.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(&dropAlsaMessage);
  });
}

void reportNoAudioDevice(const std::string& reason) {
  reportToStandardError("fenk: no audio device: beeps are silent" +
                        (reason.empty() ? std::string() : " (" + reason + ")"));
}

}  // namespace fenk::platform
