// SPDX-License-Identifier: GPL-3.0-or-later
// Turning the window's key and text events into the key strings a PC keyboard gave:
// one character (in code page 437) for a key that types one, NUL and the scan code
// for the extended keys. Keys that type a character are left to the text events, so
// that Shift, Caps Lock and the keyboard layout act as the desktop sets them; the key
// events supply the keys that type nothing (ENTER, ESC, the cursor block, the
// function keys, Ctrl and Alt combinations, the keypad with Num Lock off).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/input/cp437_text.h"

namespace fenk::platform {

struct KeyDownMeaning {
  std::string key;        // the key string, or "" when the key gives none of its own
  bool dropText = false;  // text that the same key press produces must not reach the program
};

// What a key press (or a repeat of a held key) means to the program.
KeyDownMeaning keyDownMeaning(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod);

}  // namespace fenk::platform
