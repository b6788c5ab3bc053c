// SPDX-License-Identifier: GPL-3.0-or-later
// The page's key events as PC keys: which key of input/pc_keys.h each KeyboardEvent
// code/key pair with its modifiers is, and the characters that the layout types.
#include "platform/web/keys_web.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input/pc_keys.h"

namespace {

using namespace fenk::platform;

TEST(WebKeys, EventsAreThePcKeysOfTheirNamesAndPlaces) {
  struct Case {
    const char* code;
    const char* key;
    unsigned mods;
    PcKey pcKey;
  };
  const Case cases[] = {
      {"Enter", "Enter", 0, PcKey::Enter},
      {"NumpadEnter", "Enter", 0, PcKey::Enter},
      {"Enter", "Enter", kWebCtrl | kWebAlt, PcKey::Enter},
      {"Escape", "Escape", 0, PcKey::Esc},
      {"Backspace", "Backspace", kWebCtrl, PcKey::Backspace},
      {"Tab", "Tab", kWebShift, PcKey::Tab},
      {"ArrowUp", "ArrowUp", 0, PcKey::Up},
      {"ArrowLeft", "ArrowLeft", kWebCtrl, PcKey::Left},
      {"PageUp", "PageUp", kWebCtrl, PcKey::PgUp},
      {"Home", "Home", kWebShift, PcKey::Home},
      {"F1", "F1", 0, PcKey::F1},
      {"F10", "F10", kWebShift, PcKey::F10},
      {"F11", "F11", kWebAlt, PcKey::F11},
      {"ArrowUp", "ArrowUp", kWebAlt, PcKey::Up},
      // The keypad with Num Lock off names the cursor keys, Shift or not.
      {"Numpad8", "ArrowUp", 0, PcKey::Up},
      {"Numpad7", "Home", kWebShift, PcKey::Home},
      // Alt and Ctrl combinations go by the key's place.
      {"KeyQ", "a", kWebAlt, PcKey::Q},  // the Q key on a French keyboard
      {"KeyM", "m", kWebAlt, PcKey::M},
      {"Digit1", "1", kWebAlt, PcKey::Digit1},
      {"Digit0", "0", kWebAlt, PcKey::Digit0},
      {"Equal", "=", kWebAlt, PcKey::Equals},
      {"KeyA", "a", kWebCtrl, PcKey::A},
      {"KeyZ", "z", kWebCtrl | kWebShift, PcKey::Z},
      {"BracketLeft", "[", kWebCtrl, PcKey::BracketLeft},
      {"Backslash", "\\", kWebCtrl, PcKey::Backslash},
      {"Digit2", "2", kWebCtrl, PcKey::Digit2},
      {"Minus", "-", kWebCtrl | kWebAlt, PcKey::Minus},
      {"Period", ".", kWebCtrl, PcKey::None},
      {"Numpad5", "Clear", kWebAlt, PcKey::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " / " + c.key + " / " + std::to_string(c.mods));
    const unsigned pcMods = (c.mods & kWebShift ? kPcShift : 0u) |
                            (c.mods & kWebCtrl ? kPcCtrl : 0u) | (c.mods & kWebAlt ? kPcAlt : 0u);
    EXPECT_EQ(webKeyString(c.code, c.key, c.mods), pcKeyString(c.pcKey, pcMods).value());
  }
}

TEST(WebKeys, TypedCharactersComeFromTheLayoutInCodePage437) {
  struct Case {
    const char* code;
    const char* key;
    unsigned mods;
    std::string expected;
  };
  const Case cases[] = {
      {"KeyL", "l", 0, "l"},
      {"KeyL", "L", kWebShift, "L"},
      {"Equal", "+", kWebShift, "+"},
      {"Numpad8", "8", 0, "8"},           // the keypad with Num Lock on
      {"Digit2", "\xC3\xA9", 0, "\x82"},  // é on a French keyboard
      {"KeyE", "\xE2\x82\xAC", 0, ""},    // € has no code page 437 byte
      {"Quote", "Dead", 0, ""},
      {"ShiftLeft", "Shift", kWebShift, ""},
      {"Numpad5", "Clear", 0, ""},
      {"F12", "F12", 0, ""},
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
