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

}  // namespace
