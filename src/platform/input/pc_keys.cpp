// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the PC keyboard's key strings.
#include "platform/input/pc_keys.h"

#include <cstddef>

#include "platform/key_codes.h"

namespace fenk::platform {

namespace {

// What one key gave with one modifier.
struct Cell {
  // In pcKeyString, Same is the one kind that passes the choice on to the next weaker modifier.
  // Nothing is a final answer, so a weaker modifier held with it is not looked at.
  enum Kind : unsigned char {
    Same,     // as without this modifier
    Nothing,  // no key string at all
    Typed,    // the character the layout gives the key
    Char,     // the character `code`
    Scan,     // the extended key of scan code `code`
  } kind;
  // Read for Char and Scan alone; the other kinds hold 0 here. Scan codes above 127, such as 132
  // for Ctrl+PgUp, may be negative where char is signed, so read it through unsigned char.
  char code;
};

constexpr Cell kSame{Cell::Same, 0};
constexpr Cell kNothing{Cell::Nothing, 0};
constexpr Cell kTyped{Cell::Typed, 0};
constexpr Cell ch(char c) {
  return {Cell::Char, c};
}
// Takes an int so that the table can state codes above 127. The name may stand beside the
// namespace scan, because a lookup in front of :: ignores functions: scan(scan::kHome) finds both.
constexpr Cell scan(int code) {
  return {Cell::Scan, static_cast<char>(code)};
}
// Ctrl with a letter: its control character, A 1 … Z 26.
constexpr Cell control(char letter) {
  // 'H' gives 8, 'I' 9 and 'M' 13, the same strings as BACKSPACE, TAB and ENTER, so a reader of
  // the string cannot tell those keys apart.
  return ch(static_cast<char>(letter - 'A' + 1));
}

// The plain cell must not be Same, since there is nothing below it to fall back on; in the other
// three, Same leads on towards plain.
struct Row {
  PcKey key;
  Cell plain, shift, ctrl, alt;
};

// In the order of PcKey.
constexpr Row kRows[] = {
    {PcKey::None, kTyped, kSame, kNothing, kNothing},
    {PcKey::Enter, ch('\r'), kSame, ch('\n'), kSame},
    {PcKey::Esc, ch('\x1b'), kSame, kSame, kSame},
    {PcKey::Backspace, ch('\b'), kSame, ch('\x7f'), kSame},
    {PcKey::Tab, ch('\t'), scan(scan::kShiftTab), kSame, kSame},
    {PcKey::Home, scan(scan::kHome), kSame, scan(119), kNothing},
    {PcKey::Up, scan(scan::kUp), kSame, kNothing, kNothing},
    {PcKey::PgUp, scan(scan::kPgUp), kSame, scan(132), kNothing},
    {PcKey::Left, scan(scan::kLeft), kSame, scan(115), kNothing},
    {PcKey::Right, scan(scan::kRight), kSame, scan(116), kNothing},
    {PcKey::End, scan(scan::kEnd), kSame, scan(117), kNothing},
    {PcKey::Down, scan(scan::kDown), kSame, kNothing, kNothing},
    {PcKey::PgDn, scan(scan::kPgDn), kSame, scan(118), kNothing},
    {PcKey::Ins, scan(scan::kIns), kSame, kNothing, kNothing},
    {PcKey::Del, scan(scan::kDel), kSame, kNothing, kNothing},
    {PcKey::KeypadCentre, kNothing, kNothing, kNothing, kNothing},
    {PcKey::F1, scan(59), scan(84), scan(94), scan(104)},
    {PcKey::F2, scan(60), scan(85), scan(95), scan(105)},
    {PcKey::F3, scan(61), scan(86), scan(96), scan(106)},
    {PcKey::F4, scan(62), scan(87), scan(97), scan(107)},
    {PcKey::F5, scan(63), scan(88), scan(98), scan(108)},
    {PcKey::F6, scan(64), scan(89), scan(99), scan(109)},
    {PcKey::F7, scan(65), scan(90), scan(100), scan(110)},
    {PcKey::F8, scan(66), scan(91), scan(101), scan(111)},
    {PcKey::F9, scan(67), scan(92), scan(102), scan(112)},
    {PcKey::F10, scan(68), scan(93), scan(103), scan(113)},
    {PcKey::F11, scan(133), scan(135), scan(137), scan(139)},
    // Alt with a letter or digit gives the key's scan code (digits: 120 … 129).
    {PcKey::A, kTyped, kSame, control('A'), scan(30)},
    {PcKey::B, kTyped, kSame, control('B'), scan(48)},
    {PcKey::C, kTyped, kSame, control('C'), scan(46)},
    {PcKey::D, kTyped, kSame, control('D'), scan(32)},
    {PcKey::E, kTyped, kSame, control('E'), scan(18)},
    {PcKey::F, kTyped, kSame, control('F'), scan(33)},
    {PcKey::G, kTyped, kSame, control('G'), scan(34)},
    {PcKey::H, kTyped, kSame, control('H'), scan(35)},
    {PcKey::I, kTyped, kSame, control('I'), scan(23)},
    {PcKey::J, kTyped, kSame, control('J'), scan(36)},
    {PcKey::K, kTyped, kSame, control('K'), scan(37)},
    {PcKey::L, kTyped, kSame, control('L'), scan(38)},
    {PcKey::M, kTyped, kSame, control('M'), scan(50)},
    {PcKey::N, kTyped, kSame, control('N'), scan(49)},
    {PcKey::O, kTyped, kSame, control('O'), scan(24)},
    {PcKey::P, kTyped, kSame, control('P'), scan(25)},
    {PcKey::Q, kTyped, kSame, control('Q'), scan(16)},
    {PcKey::R, kTyped, kSame, control('R'), scan(19)},
    {PcKey::S, kTyped, kSame, control('S'), scan(31)},
    {PcKey::T, kTyped, kSame, control('T'), scan(20)},
    {PcKey::U, kTyped, kSame, control('U'), scan(22)},
    {PcKey::V, kTyped, kSame, control('V'), scan(47)},
    {PcKey::W, kTyped, kSame, control('W'), scan(17)},
    {PcKey::X, kTyped, kSame, control('X'), scan(45)},
    {PcKey::Y, kTyped, kSame, control('Y'), scan(21)},
    {PcKey::Z, kTyped, kSame, control('Z'), scan(44)},
    {PcKey::Digit1, kTyped, kSame, kNothing, scan(120)},
    {PcKey::Digit2, kTyped, kSame, scan(scan::kCtrl2), scan(121)},
    {PcKey::Digit3, kTyped, kSame, kNothing, scan(122)},
    {PcKey::Digit4, kTyped, kSame, kNothing, scan(123)},
    {PcKey::Digit5, kTyped, kSame, kNothing, scan(124)},
    {PcKey::Digit6, kTyped, kSame, ch('\x1e'), scan(125)},
    {PcKey::Digit7, kTyped, kSame, kNothing, scan(126)},
    {PcKey::Digit8, kTyped, kSame, kNothing, scan(127)},
    {PcKey::Digit9, kTyped, kSame, kNothing, scan(128)},
    {PcKey::Digit0, kTyped, kSame, kNothing, scan(129)},
    {PcKey::Minus, kTyped, kSame, ch('\x1f'), scan(130)},
    {PcKey::Equals, kTyped, kSame, kNothing, scan(131)},
    {PcKey::BracketLeft, kTyped, kSame, ch('\x1b'), kNothing},
    {PcKey::Backslash, kTyped, kSame, ch('\x1c'), kNothing},
    {PcKey::BracketRight, kTyped, kSame, ch('\x1d'), kNothing},
};

// Proves during compilation that row i belongs to key i, which pcKeyString relies on when it
// indexes the table without searching.
constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (static_cast<std::size_t>(kRows[i].key) != i) return false;
  // The loop alone would accept a table cut short at its end, so the length is checked too.
  // BracketRight has to stay the last key for this; a key added after it must be named here
  // instead.
  return static_cast<std::size_t>(PcKey::BracketRight) + 1 == std::size(kRows);
}
static_assert(rowsInOrder(), "one row per PcKey, in its order");

}  // namespace

// Begins with the plain cell and lets the strongest held modifier that has its own cell replace
// it. The key must be a PcKey enumerator, because its value is the index into the table.
std::optional<std::string> pcKeyString(PcKey key, unsigned modifiers) {
  const Row& row = kRows[static_cast<std::size_t>(key)];
  Cell cell = row.plain;
  // Alt+Ctrl+ENTER finds Same under Alt and goes on to Ctrl, giving "\n". Alt+Ctrl+Home stops at
  // Nothing under Alt and gives "", although Ctrl+Home alone has code 119.
  if ((modifiers & kPcAlt) && row.alt.kind != Cell::Same)
    cell = row.alt;
  else if ((modifiers & kPcCtrl) && row.ctrl.kind != Cell::Same)
    cell = row.ctrl;
  else if ((modifiers & kPcShift) && row.shift.kind != Cell::Same)
    cell = row.shift;
  switch (cell.kind) {
    case Cell::Typed:
      // Not the same as "": here the backend still has to supply the layout's character, while ""
      // means that the key press gives nothing.
      return std::nullopt;
    case Cell::Char:
      return std::string(1, cell.code);
    case Cell::Scan:
      // The cast hands over the code as 0 to 255, so the byte stored for 132 arrives as 132 and
      // not as a negative number.
      return extendedKey(static_cast<unsigned char>(cell.code));
    default:
      // Reached for Nothing; Same cannot arrive here while each row has a real plain cell.
      return std::string();
  }
}

}  // namespace fenk::platform
