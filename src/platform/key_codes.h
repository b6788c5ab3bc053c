// SPDX-License-Identifier: GPL-3.0-or-later
// The key strings the keyboard gives, as the PC's keyboard gave them: one character
// for a key that types one (in code page 437), NUL and the key's scan code for the
// extended keys (the cursor block, the function keys, Alt combinations).
//
//   key            string       key          scan code
//   ENTER          "\r"         F1 … F10     59 … 68
//   ESC            "\x1b"       Home  Up     71  72
//   BACKSPACE      "\b"         PgUp         73
//   TAB            "\t"         Left  Right  75  77
//                               End   Down   79  80
//                               PgDn  Ins    81  82
//                               Del          83
#pragma once

#include <string>
#include <string_view>

namespace fenk::platform {

inline constexpr std::string_view kKeyEnter = "\r";
inline constexpr std::string_view kKeyEsc = "\x1b";
inline constexpr std::string_view kKeyBackspace = "\b";
inline constexpr std::string_view kKeyTab = "\t";

namespace scan {
inline constexpr char kCtrl2 = 3;      // Ctrl+2: NUL and the 2 key's scan code
inline constexpr char kShiftTab = 15;  // Shift+TAB: NUL and the TAB key's scan code
inline constexpr char kF1 = 59;        // F2 … F10 follow: 60 … 68
inline constexpr char kHome = 71;
inline constexpr char kUp = 72;
inline constexpr char kPgUp = 73;
inline constexpr char kLeft = 75;
inline constexpr char kRight = 77;
inline constexpr char kEnd = 79;
inline constexpr char kDown = 80;
inline constexpr char kPgDn = 81;
inline constexpr char kIns = 82;
inline constexpr char kDel = 83;
}  // namespace scan

// The key string of an extended key: NUL and the scan code.
inline std::string extendedKey(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

}  // namespace fenk::platform
