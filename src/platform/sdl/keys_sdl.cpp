// SPDX-License-Identifier: GPL-3.0-or-later
// Key events to PC key strings, and Unicode text to code page 437.
#include "platform/sdl/keys_sdl.h"

#include <cstdint>

#include "platform/key_codes.h"

namespace fenk::platform {

namespace {

// Scan codes of a key without a character, plain, with Shift, Ctrl and Alt; 0 where the
// PC keyboard gave nothing for that combination.
struct ScanRow {
  SDL_Scancode sdl;
  int plain, shift, ctrl, alt;
};

// Rows are found by a linear search, so their order carries no meaning. A 0 makes cursorBlockKey
// return an empty key, yet the press still counts as handled and its text is dropped.
constexpr ScanRow kCursorBlock[] = {
    {SDL_SCANCODE_HOME, scan::kHome, scan::kHome, 119, 0},
    {SDL_SCANCODE_UP, scan::kUp, scan::kUp, 0, 0},
    {SDL_SCANCODE_PAGEUP, scan::kPgUp, scan::kPgUp, 132, 0},
    {SDL_SCANCODE_LEFT, scan::kLeft, scan::kLeft, 115, 0},
    {SDL_SCANCODE_RIGHT, scan::kRight, scan::kRight, 116, 0},
    {SDL_SCANCODE_END, scan::kEnd, scan::kEnd, 117, 0},
    {SDL_SCANCODE_DOWN, scan::kDown, scan::kDown, 0, 0},
    {SDL_SCANCODE_PAGEDOWN, scan::kPgDn, scan::kPgDn, 118, 0},
    {SDL_SCANCODE_INSERT, scan::kIns, scan::kIns, 0, 0},
    {SDL_SCANCODE_DELETE, scan::kDel, scan::kDel, 0, 0},
    {SDL_SCANCODE_F1, 59, 84, 94, 104},
    {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},
    {SDL_SCANCODE_F4, 62, 87, 97, 107},
    {SDL_SCANCODE_F5, 63, 88, 98, 108},
    {SDL_SCANCODE_F6, 64, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},
    {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},
    {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_F11, 133, 135, 137, 139},
};

// The keypad with Num Lock off: the cursor block's keys (5 gives nothing).
struct KeypadRow {
  SDL_Scancode sdl;
  SDL_Scancode asKey;
};
// Only the digits and the period are here. The 5 maps to SDL_SCANCODE_UNKNOWN, which has no row in
// kCursorBlock, so its lookup gives null and the key stays empty.
constexpr KeypadRow kKeypad[] = {
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},        {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP},      {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},
    {SDL_SCANCODE_KP_5, SDL_SCANCODE_UNKNOWN},     {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},         {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
    {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},    {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT},
    {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
};

// Alt with a letter or digit key gives NUL and that key's scan code (digits: 120 … 129).
struct AltRow {
  SDL_Scancode sdl;
  int scan;
};
// Matched by scancode, the key's position: Alt with the key where a US keyboard has Q gives 16,
// whatever letter the layout puts there.
constexpr AltRow kAltKeys[] = {
    {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_W, 17},       {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},      {SDL_SCANCODE_T, 20},       {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},      {SDL_SCANCODE_I, 23},       {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},      {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},      {SDL_SCANCODE_F, 33},       {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},      {SDL_SCANCODE_J, 36},       {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},      {SDL_SCANCODE_Z, 44},       {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},      {SDL_SCANCODE_V, 47},       {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},      {SDL_SCANCODE_M, 50},       {SDL_SCANCODE_1, 120},
    {SDL_SCANCODE_2, 121},     {SDL_SCANCODE_3, 122},      {SDL_SCANCODE_4, 123},
    {SDL_SCANCODE_5, 124},     {SDL_SCANCODE_6, 125},      {SDL_SCANCODE_7, 126},
    {SDL_SCANCODE_8, 127},     {SDL_SCANCODE_9, 128},      {SDL_SCANCODE_0, 129},
    {SDL_SCANCODE_MINUS, 130}, {SDL_SCANCODE_EQUALS, 131},
};

// Null when the key has no row. Otherwise the pointer leads into the constant table and stays
// valid.
const ScanRow* cursorBlockRow(SDL_Scancode sc) {
  for (const ScanRow& r : kCursorBlock)
    if (r.sdl == sc) return &r;
  return nullptr;
}

// One modifier wins when several are held, in the order left Alt, Ctrl, Shift: Ctrl+Shift+F1 gives
// 94, not 84.
KeyDownMeaning cursorBlockKey(const ScanRow& r, Uint16 mod) {
  int scan = r.plain;
  if (mod & KMOD_LALT)
    scan = r.alt;
  else if (mod & KMOD_CTRL)
    scan = r.ctrl;
  else if (mod & KMOD_SHIFT)
    scan = r.shift;
  // A scan code of 0 must not reach extendedKey, as it means no key string here.
  return {scan ? extendedKey(scan) : "", true};
}

}  // namespace

// The order of the checks matters: the fixed keys come first, then the cursor block and the
// keypad, which handle modifiers themselves, and only then Alt and Ctrl with the remaining keys.
// An empty key with dropText true swallows the press; with dropText false the text events decide.
KeyDownMeaning keyDownMeaning(SDL_Scancode sc, SDL_Keycode key, Uint16 mod) {
  const bool shift = mod & KMOD_SHIFT;
  const bool ctrl = mod & KMOD_CTRL;
  // Only the left Alt key: the right one is AltGr on many layouts and types characters.
  const bool alt = mod & KMOD_LALT;
  const bool numLock = mod & KMOD_NUM;

  // Alt is not looked at for these keys, so Alt+ENTER is plain ENTER. ESC ignores every modifier,
  // and TAB heeds only Shift.
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return {ctrl ? "\n" : std::string(kKeyEnter), true};
    case SDL_SCANCODE_ESCAPE:
      return {std::string(kKeyEsc), true};
    case SDL_SCANCODE_BACKSPACE:
      return {ctrl ? "\x7f" : std::string(kKeyBackspace), true};
    case SDL_SCANCODE_TAB:
      return {shift ? extendedKey(scan::kShiftTab) : std::string(kKeyTab), true};
    default:
      break;
  }
  if (const ScanRow* r = cursorBlockRow(sc)) return cursorBlockKey(*r, mod);
  // Num Lock and Shift cancel each other: with both on or both off the keypad acts as the cursor
  // block, with just one of them on it types digits. This comes before the Alt and Ctrl checks, so
  // a digit-typing keypad key is left to the text events even with those held.
  for (const KeypadRow& k : kKeypad) {
    if (k.sdl != sc) continue;
    // With Num Lock on, or Shift held, the keypad types its digits (text events).
    if (numLock != shift) return {"", false};
    const ScanRow* r = cursorBlockRow(k.asKey);
    // Shift has already been used up in choosing the cursor key, so it is removed before the row
    // is read. Ctrl and Alt still count: Ctrl with keypad 7 gives 119, as Ctrl+HOME does.
    return r ? cursorBlockKey(*r, static_cast<Uint16>(mod & ~KMOD_SHIFT))
             : KeyDownMeaning{"", true};
  }
  // Tested before Ctrl, so left Alt with Ctrl and Q gives the Alt code.
  if (alt) {
    for (const AltRow& a : kAltKeys)
      if (a.sdl == sc) return {extendedKey(a.scan), true};
    // Alt with a key that has no row gives nothing, and its character must not arrive as text
    // either.
    return {"", true};
  }
  if (ctrl) {
    // Unlike the Alt table this uses the keycode, so it follows the layout's letters: Ctrl+C gives
    // 'c' - 'a' + 1 = 3.
    if (key >= SDLK_a && key <= SDLK_z)
      return {std::string(1, static_cast<char>(key - SDLK_a + 1)), true};
    // These carry on after Ctrl+Z, which is 26: codes 27 to 31. Ctrl+2 is the exception and gives
    // an extended key.
    switch (key) {
      case SDLK_LEFTBRACKET:
        return {"\x1b", true};
      case SDLK_BACKSLASH:
        return {"\x1c", true};
      case SDLK_RIGHTBRACKET:
        return {"\x1d", true};
      case SDLK_6:
        return {"\x1e", true};
      case SDLK_MINUS:
        return {"\x1f", true};
      case SDLK_2:
        return {extendedKey(scan::kCtrl2), true};
      default:
        break;
    }
    return {"", true};
  }
  // Whatever is left may type a character, which the text event delivers.
  return {"", false};
}

}  // namespace fenk::platform
