// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's toolbar asks of the program's own rules: whether a file added to the
// work folder has a name that the program's file dialogs take (the same 8.3 rule as on
// Linux).
#include <emscripten.h>

#include "platform/storage/dos_names.h"

extern "C" EMSCRIPTEN_KEEPALIVE int fenk_web_fits_dos_name(const char* name) {
  return fenk::platform::fitsDosName(name) ? 1 : 0;
}
