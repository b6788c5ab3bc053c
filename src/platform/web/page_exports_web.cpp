// SPDX-License-Identifier: GPL-3.0-or-later
// What the page asks of the program's own rules and of the run, called while the program
// waits (never while it runs, since the page's script runs only then):
//   - whether a name fits the program's file dialogs (the 8.3 rule, on the name's code
//     page 437 bytes) and which characters the code page's upper half shows, for the
//     names of files added through the page;
//   - which key presses are the program's (keys_web.h) and which stay the browser's;
//   - whether a file is open on the channel, so that the page leaves the folder alone
//     meanwhile, and keeping the settings when the page goes away.
#include <emscripten.h>

#include <string>

#include "platform/storage/dos_names.h"
#include "platform/storage/host_names.h"
#include "platform/web/keys_web.h"
#include "platform/web/web_platform.h"

namespace fenk::platform {

namespace {

Platform* running = nullptr;
std::function<bool()> keepRunSettings;

}  // namespace

void answerPageRequests(Platform& io, std::function<bool()> keepSettings) {
  running = &io;
  keepRunSettings = std::move(keepSettings);
}

}  // namespace fenk::platform

extern "C" {

// Whether the folder's file `name` (UTF-8, as the store keeps it) is one fenk can type
// and save: 0 when it is, 1 when a character of it is none of code page 437's, 2 when
// it is no DOS name.
EMSCRIPTEN_KEEPALIVE int fenk_web_name_refusal(const char* name) {
  const auto typed = fenk::platform::cp437NameOf(name);
  if (!typed) return 1;
  return fenk::platform::fitsDosName(*typed) ? 0 : 2;
}

EMSCRIPTEN_KEEPALIVE int fenk_web_key_kept(const char* code, const char* key, int modifiers) {
  return fenk::platform::webKeyKept(code, key, static_cast<unsigned>(modifiers)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int fenk_web_files_busy() {
  return fenk::platform::running && fenk::platform::running->files.isOpen() ? 1 : 0;
}

// 1 when the settings were written into the work folder.
EMSCRIPTEN_KEEPALIVE int fenk_web_keep_settings() {
  return fenk::platform::keepRunSettings && fenk::platform::keepRunSettings() ? 1 : 0;
}

}  // extern "C"
