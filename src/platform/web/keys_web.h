// SPDX-License-Identifier: GPL-3.0-or-later
// Turning the page's key events into the key strings a PC keyboard gave, as the window
// backend does: one code page 437 character for a key that types one, NUL and the scan
// code for the extended keys. A browser's key event carries both the key's place on the
// keyboard (KeyboardEvent.code, "KeyQ", "Numpad8") and what it means under the layout
// in force (KeyboardEvent.key, "q", "é", "ArrowUp", "Dead"), so one event gives all:
// the named keys come from `key` (the keypad with Num Lock off names the cursor block's
// keys there), Ctrl and Alt combinations from `code`, typed characters from `key`.
//
// Plain C++, with no browser in it, so that the host's tests check which PC key each
// event is.
#pragma once

#include <string>
#include <string_view>

namespace fenk::platform {

// The modifier bits of a key event, as the page hands them over.
enum WebModifier : unsigned {
  kWebShift = 1,
  kWebCtrl = 2,
  kWebAlt = 4,  // the left Alt only: AltGr types characters
};

// The key string of a key press (or a repeat of a held key); "" when the program gets
// nothing from it (a lone modifier, a dead key, a character outside code page 437).
std::string webKeyString(std::string_view code, std::string_view key, unsigned modifiers);

// Whether the page keeps a key press from the browser and hands it to the program: only
// the keys the program acts on are kept (a typed character, ENTER, ESC, BACKSPACE, the
// cursor keys and Home/End, without Ctrl or Alt). Every other key keeps the browser's
// meaning (zoom, find, the address bar, tabs, full screen) and the program never sees it.
bool webKeyKept(std::string_view code, std::string_view key, unsigned modifiers);

}  // namespace fenk::platform
