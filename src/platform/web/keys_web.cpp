// SPDX-License-Identifier: GPL-3.0-or-later
// Browser key events to PC key strings.
#include "platform/web/keys_web.h"

#include "platform/input/cp437_text.h"
#include "platform/key_codes.h"

namespace fenk::platform {

namespace {

// Scan codes of a named key without a character, plain, with Shift, Ctrl and Alt; 0
// where the PC keyboard gave nothing for that combination.
struct NamedRow {
  std::string_view key;
  int plain, shift, ctrl, alt;
};

constexpr NamedRow kNamedKeys[] = {
    {"Home", scan::kHome, scan::kHome, 119, 0},
    {"ArrowUp", scan::kUp, scan::kUp, 0, 0},
    {"PageUp", scan::kPgUp, scan::kPgUp, 132, 0},
    {"ArrowLeft", scan::kLeft, scan::kLeft, 115, 0},
    {"ArrowRight", scan::kRight, scan::kRight, 116, 0},
    {"End", scan::kEnd, scan::kEnd, 117, 0},
    {"ArrowDown", scan::kDown, scan::kDown, 0, 0},
    {"PageDown", scan::kPgDn, scan::kPgDn, 118, 0},
    {"Insert", scan::kIns, scan::kIns, 0, 0},
    {"Delete", scan::kDel, scan::kDel, 0, 0},
    {"F1", 59, 84, 94, 104},
    {"F2", 60, 85, 95, 105},
    {"F3", 61, 86, 96, 106},
    {"F4", 62, 87, 97, 107},
    {"F5", 63, 88, 98, 108},
    {"F6", 64, 89, 99, 109},
    {"F7", 65, 90, 100, 110},
    {"F8", 66, 91, 101, 111},
    {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},
    {"F11", 133, 135, 137, 139},
};

// Alt with a letter or digit key gives NUL and that key's scan code (digits: 120 … 129).
struct AltRow {
  std::string_view code;
  int scan;
};
constexpr AltRow kAltKeys[] = {
    {"KeyQ", 16},    {"KeyW", 17},    {"KeyE", 18},    {"KeyR", 19},    {"KeyT", 20},
    {"KeyY", 21},    {"KeyU", 22},    {"KeyI", 23},    {"KeyO", 24},    {"KeyP", 25},
    {"KeyA", 30},    {"KeyS", 31},    {"KeyD", 32},    {"KeyF", 33},    {"KeyG", 34},
    {"KeyH", 35},    {"KeyJ", 36},    {"KeyK", 37},    {"KeyL", 38},    {"KeyZ", 44},
    {"KeyX", 45},    {"KeyC", 46},    {"KeyV", 47},    {"KeyB", 48},    {"KeyN", 49},
    {"KeyM", 50},    {"Digit1", 120}, {"Digit2", 121}, {"Digit3", 122}, {"Digit4", 123},
    {"Digit5", 124}, {"Digit6", 125}, {"Digit7", 126}, {"Digit8", 127}, {"Digit9", 128},
    {"Digit0", 129}, {"Minus", 130},  {"Equal", 131},
};

// Ctrl with a key that is no letter: the control characters of the PC keyboard.
struct CtrlRow {
  std::string_view code;
  std::string_view key;
};
constexpr CtrlRow kCtrlKeys[] = {
    {"BracketLeft", "\x1b"}, {"Backslash", "\x1c"}, {"BracketRight", "\x1d"},
    {"Digit6", "\x1e"},      {"Minus", "\x1f"},     {"Digit2", std::string_view("\0\3", 2)},
};

// The one Unicode character that `key` holds, or 0 when it holds more or less (a named
// key such as "Enter", or nothing).
char32_t singleCharacter(std::string_view key) {
  if (key.empty()) return 0;
  const auto b = static_cast<unsigned char>(key[0]);
  const std::size_t length = b < 0x80         ? 1
                             : (b >> 5) == 6  ? 2
                             : (b >> 4) == 14 ? 3
                             : (b >> 3) == 30 ? 4
                                              : 0;
  if (length == 0 || key.size() != length) return 0;
  char32_t c = length == 1 ? b : static_cast<char32_t>(b & (0x7F >> length));
  for (std::size_t i = 1; i < length; ++i) {
    const auto t = static_cast<unsigned char>(key[i]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  return c;
}

}  // namespace

std::string webKeyString(std::string_view code, std::string_view key, unsigned modifiers) {
  const bool shift = (modifiers & kWebShift) != 0;
  const bool ctrl = (modifiers & kWebCtrl) != 0;
  const bool alt = (modifiers & kWebAlt) != 0;

  if (key == "Enter") return ctrl ? "\n" : std::string(kKeyEnter);
  if (key == "Escape") return std::string(kKeyEsc);
  if (key == "Backspace") return ctrl ? "\x7f" : std::string(kKeyBackspace);
  if (key == "Tab") return shift ? extendedKey(15) : std::string(kKeyTab);
  for (const NamedRow& r : kNamedKeys) {
    if (r.key != key) continue;
    // The keypad with Shift held and Num Lock off names the key without Shift.
    const bool keypad = code.starts_with("Numpad");
    int scanCode = r.plain;
    if (alt)
      scanCode = r.alt;
    else if (ctrl)
      scanCode = r.ctrl;
    else if (shift && !keypad)
      scanCode = r.shift;
    return scanCode ? extendedKey(scanCode) : "";
  }
  if (alt) {
    for (const AltRow& a : kAltKeys)
      if (a.code == code) return extendedKey(a.scan);
    return "";
  }
  if (ctrl) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
      return std::string(1, static_cast<char>(code[3] - 'A' + 1));
    for (const CtrlRow& c : kCtrlKeys)
      if (c.code == code) return std::string(c.key);
    return "";
  }
  const char32_t c = singleCharacter(key);
  const int byte = c ? cp437FromUnicode(c) : -1;
  return byte >= 0 ? std::string(1, static_cast<char>(byte)) : "";
}

bool webKeyKept(std::string_view code, std::string_view key, unsigned modifiers) {
  if ((modifiers & (kWebCtrl | kWebAlt)) != 0) return false;
  constexpr std::string_view kActedOn[] = {"Enter",   "Escape",    "Backspace", "Home",      "End",
                                           "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"};
  for (const std::string_view k : kActedOn)
    if (key == k) return true;
  return !webKeyString(code, key, modifiers).empty() && singleCharacter(key) != 0;
}

}  // namespace fenk::platform
