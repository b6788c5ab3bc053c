// SPDX-License-Identifier: GPL-3.0-or-later
// The page's key events as key strings: the same codes as the window's keyboard gives
// for the same keys (a table of KeyboardEvent code/key pairs with their modifiers).
#include "platform/web/keys_web.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"

namespace {

using namespace fenk::platform;

struct Case {
  const char* code;
  const char* key;
  unsigned mods;
  std::string expected;
};

TEST(WebKeys, EventsGiveThePcKeyStrings) {
  const Case cases[] = {
      {"Enter", "Enter", 0, "\r"},
      {"NumpadEnter", "Enter", 0, "\r"},
      {"Enter", "Enter", kWebCtrl, "\n"},
      {"Escape", "Escape", 0, "\x1b"},
      {"Backspace", "Backspace", 0, "\b"},
      {"Backspace", "Backspace", kWebCtrl, "\x7f"},
      {"Tab", "Tab", 0, "\t"},
      {"Tab", "Tab", kWebShift, extendedKey(15)},
      {"ArrowUp", "ArrowUp", 0, extendedKey(72)},
      {"ArrowLeft", "ArrowLeft", kWebCtrl, extendedKey(115)},
      {"PageUp", "PageUp", kWebCtrl, extendedKey(132)},
      {"Home", "Home", kWebShift, extendedKey(71)},
      {"F1", "F1", 0, extendedKey(59)},
      {"F10", "F10", kWebShift, extendedKey(93)},
      {"F11", "F11", kWebAlt, extendedKey(139)},
      {"ArrowUp", "ArrowUp", kWebAlt, ""},  // nothing on the PC keyboard
      // The keypad with Num Lock off names the cursor keys; with it on it types digits.
      {"Numpad8", "ArrowUp", 0, extendedKey(72)},
      {"Numpad8", "8", 0, "8"},
      {"Numpad5", "Clear", 0, ""},
      // Alt and Ctrl combinations go by the key's place.
      {"KeyQ", "q", kWebAlt, extendedKey(16)},
      {"KeyM", "m", kWebAlt, extendedKey(50)},
      {"Digit1", "1", kWebAlt, extendedKey(120)},
      {"Equal", "=", kWebAlt, extendedKey(131)},
      {"KeyA", "a", kWebCtrl, "\x01"},
      {"KeyZ", "z", kWebCtrl | kWebShift, "\x1a"},
      {"BracketLeft", "[", kWebCtrl, "\x1b"},
      {"Digit2", "2", kWebCtrl, extendedKey(3)},
      {"Period", ".", kWebCtrl, ""},
      // Typed characters, as the layout makes them, in code page 437.
      {"KeyL", "l", 0, "l"},
      {"KeyL", "L", kWebShift, "L"},
      {"Equal", "+", kWebShift, "+"},
      {"Digit2", "\xC3\xA9", 0, "\x82"},  // é on a French keyboard
      {"KeyE", "\xE2\x82\xAC", 0, ""},    // € has no code page 437 byte
      {"Quote", "Dead", 0, ""},
      {"ShiftLeft", "Shift", kWebShift, ""},
      {"Space", " ", 0, " "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(webKeyString(c.code, c.key, c.mods), c.expected)
        << c.code << " / " << c.key << " / " << c.mods;
}

// The page keeps from the browser only what the program acts on; the browser's own
// keys (zoom, find, the address bar, tabs, F1, F11, history, focus) stay the browser's.
TEST(WebKeys, OnlyTheKeysTheProgramActsOnAreKeptFromTheBrowser) {
  struct Kept {
    const char* code;
    const char* key;
    unsigned mods;
    bool kept;
  };
  const Kept cases[] = {
      {"KeyL", "l", 0, true},
      {"KeyL", "L", kWebShift, true},
      {"Digit2", "\xC3\xA9", 0, true},  // é
      {"Space", " ", 0, true},
      {"Equal", "+", kWebShift, true},
      {"Enter", "Enter", 0, true},
      {"Escape", "Escape", 0, true},
      {"Backspace", "Backspace", 0, true},
      {"Home", "Home", kWebShift, true},
      {"ArrowLeft", "ArrowLeft", 0, true},
      {"Numpad8", "ArrowUp", 0, true},
      {"KeyE", "\xE2\x82\xAC", 0, false},  // €: nothing the program could take
      {"Equal", "=", kWebCtrl, false},     // zoom
      {"Minus", "-", kWebCtrl, false},
      {"KeyF", "f", kWebCtrl, false},
      {"KeyL", "l", kWebCtrl, false},
      {"KeyW", "w", kWebCtrl, false},
      {"KeyC", "c", kWebCtrl, false},
      {"KeyQ", "q", kWebAlt, false},
      {"ArrowLeft", "ArrowLeft", kWebAlt, false},  // back
      {"Enter", "Enter", kWebCtrl, false},
      {"F1", "F1", 0, false},
      {"F11", "F11", 0, false},
      {"Tab", "Tab", 0, false},
      {"Tab", "Tab", kWebShift, false},
      {"PageDown", "PageDown", 0, false},
      {"ShiftLeft", "Shift", kWebShift, false},
      {"Quote", "Dead", 0, false},
  };
  for (const Kept& c : cases)
    EXPECT_EQ(webKeyKept(c.code, c.key, c.mods), c.kept)
        << c.code << " / " << c.key << " / " << c.mods;
}

}  // namespace
