// SPDX-License-Identifier: GPL-3.0-or-later
// The PC keyboard's key strings, stated once for every backend. PcKey names, neutrally,
// the keys the PC keyboard gave something of its own for: each backend turns its key
// events into a PcKey and the modifiers held, and pcKeyString says what the program
// reads for them (key_codes.h has the forms): ENTER, ESC, BACKSPACE and TAB, the cursor
// block and the keypad without Num Lock, F1 … F11 under every modifier, and the Ctrl and
// Alt combinations of the character keys.
#pragma once

#include <optional>
#include <string>

namespace fenk::platform {

enum class PcKey : unsigned char {
  None,  // a key the table does not name: it types what the layout gives it, if anything
  Enter,
  Esc,
  Backspace,
  Tab,
  Home,
  Up,
  PgUp,
  Left,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
  KeypadCentre,  // keypad 5 with Num Lock off
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  // The character keys, by their place on a US keyboard: A … Z, 1 … 9 and 0, then - = [ \ ].
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Digit0,
  Minus,
  Equals,
  BracketLeft,
  Backslash,
  BracketRight,
};

// The modifiers of a key press. Alt is the left Alt key only: AltGr types characters.
enum PcModifier : unsigned {
  kPcShift = 1,
  kPcCtrl = 2,
  kPcAlt = 4,
};

// What the PC keyboard gave for `key` with `modifiers` held: the key string, "" where it
// gave nothing, or nullopt where the key types the character the layout gives it (a
// character key, or one the table does not name, without Ctrl and Alt). Of the
// modifiers held, Alt counts before Ctrl and Ctrl before Shift; one that a key has
// nothing of its own for (Shift with a cursor key, Alt with ENTER) counts as not held.
std::optional<std::string> pcKeyString(PcKey key, unsigned modifiers);

}  // namespace fenk::platform
