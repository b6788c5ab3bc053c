// SPDX-License-Identifier: GPL-3.0-or-later
// The PC keyboard's key strings: what each key gave under each modifier, as the PC's
// keyboard gave it. The backends' tests check only which PC key their events are.
#include "platform/input/pc_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fenk::platform {
namespace {

std::string ext(int scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

PcKey offset(PcKey first, int by) {
  return static_cast<PcKey>(static_cast<int>(first) + by);
}

TEST(PcKeys, KeysWithoutCharactersUnderEveryModifier) {
  struct Case {
    PcKey key;
    unsigned mods;
    std::string expected;
  };
  const Case cases[] = {
      {PcKey::Enter, 0, "\r"},
      {PcKey::Enter, kPcCtrl, "\n"},
      {PcKey::Enter, kPcAlt, "\r"},  // Alt adds nothing: as without it
      {PcKey::Enter, kPcCtrl | kPcAlt, "\n"},
      {PcKey::Esc, kPcCtrl | kPcShift, "\x1b"},
      {PcKey::Backspace, 0, "\b"},
      {PcKey::Backspace, kPcCtrl, "\x7f"},
      {PcKey::Tab, 0, "\t"},
      {PcKey::Tab, kPcShift, ext(15)},
      {PcKey::Tab, kPcShift | kPcAlt, ext(15)},
      {PcKey::Home, kPcShift, ext(71)},
      {PcKey::Home, kPcCtrl | kPcShift, ext(119)},
      {PcKey::Home, kPcAlt, ""},
      {PcKey::Up, 0, ext(72)},
      {PcKey::Up, kPcCtrl, ""},
      {PcKey::PgUp, kPcCtrl, ext(132)},
      {PcKey::Left, kPcCtrl, ext(115)},
      {PcKey::Right, kPcCtrl, ext(116)},
      {PcKey::End, kPcCtrl, ext(117)},
      {PcKey::Down, kPcShift, ext(80)},
      {PcKey::PgDn, kPcCtrl, ext(118)},
      {PcKey::Ins, 0, ext(82)},
      {PcKey::Del, kPcCtrl, ""},
      {PcKey::KeypadCentre, 0, ""},
      {PcKey::F11, 0, ext(133)},
      {PcKey::F11, kPcShift, ext(135)},
      {PcKey::F11, kPcCtrl, ext(137)},
      {PcKey::F11, kPcAlt | kPcCtrl, ext(139)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << ", mods " << c.mods);
    EXPECT_EQ(pcKeyString(c.key, c.mods), c.expected);
  }
  // F1 … F10: 59 … 68, with Shift 84 …, Ctrl 94 …, Alt 104 ….
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("F" + std::to_string(i + 1));
    const PcKey f = offset(PcKey::F1, i);
    EXPECT_EQ(pcKeyString(f, 0), ext(59 + i));
    EXPECT_EQ(pcKeyString(f, kPcShift), ext(84 + i));
    EXPECT_EQ(pcKeyString(f, kPcCtrl | kPcShift), ext(94 + i));
    EXPECT_EQ(pcKeyString(f, kPcAlt | kPcShift), ext(104 + i));
  }
}

TEST(PcKeys, CharacterKeysTypeTheirsAndGiveCodesWithCtrlAndAlt) {
  // Alt with a letter: the scan code of its place, row by row of the PC keyboard.
  const struct {
    const char* letters;
    int firstScan;
  } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  for (const auto& row : rows) {
    for (int i = 0; row.letters[i]; ++i) {
      const char letter = row.letters[i];
      SCOPED_TRACE(std::string(1, letter));
      const PcKey key = offset(PcKey::A, letter - 'A');
      EXPECT_EQ(pcKeyString(key, 0), std::nullopt);
      EXPECT_EQ(pcKeyString(key, kPcShift), std::nullopt);
      EXPECT_EQ(pcKeyString(key, kPcAlt), ext(row.firstScan + i));
      EXPECT_EQ(pcKeyString(key, kPcCtrl | kPcShift), std::string(1, letter - 'A' + 1));
      EXPECT_EQ(pcKeyString(key, kPcCtrl | kPcAlt), ext(row.firstScan + i));
    }
  }
  // Alt with 1 … 9, 0, - and =: 120 … 131.
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pcKeyString(offset(PcKey::Digit1, i), kPcAlt), ext(120 + i));
    EXPECT_EQ(pcKeyString(offset(PcKey::Digit1, i), 0), std::nullopt);
  }
  struct Case {
    PcKey key;
    unsigned mods;
    std::string expected;
  };
  const Case cases[] = {
      {PcKey::Digit2, kPcCtrl, ext(3)},
      {PcKey::Digit6, kPcCtrl, "\x1e"},
      {PcKey::Minus, kPcCtrl, "\x1f"},
      {PcKey::Digit1, kPcCtrl, ""},
      {PcKey::Equals, kPcCtrl, ""},
      {PcKey::BracketLeft, kPcCtrl, "\x1b"},
      {PcKey::Backslash, kPcCtrl, "\x1c"},
      {PcKey::BracketRight, kPcCtrl, "\x1d"},
      {PcKey::BracketLeft, kPcAlt, ""},
      // A key the table does not name gives nothing with Ctrl or Alt.
      {PcKey::None, kPcCtrl, ""},
      {PcKey::None, kPcAlt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << ", mods " << c.mods);
    EXPECT_EQ(pcKeyString(c.key, c.mods), c.expected);
  }
  EXPECT_EQ(pcKeyString(PcKey::None, kPcShift), std::nullopt);
}

}  // namespace
}  // namespace fenk::platform
