// SPDX-License-Identifier: GPL-3.0-or-later
// The message line and the line editor: centring, both-page messages, the editor's
// keys, its refusal at maxLength and at column 80.
#include "console/message_line.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace fenk::console {
namespace {

using test::TestRig;

// The column is 40 minus half the length, and a half goes to the even neighbour: 19 characters
// give 30.5 and so 30, while 25 give 27.5 and so 28. Lengths 75 and 76 therefore share column 2.
TEST(MessageLine, CentringColumnRoundsHalvesToEven) {
  struct Case {
    std::size_t length;
    int column;
  } cases[] = {{0, 40},  {18, 31}, {19, 30}, {25, 28}, {29, 26},
               {14, 33}, {75, 2},  {76, 2},  {78, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(centringColumn(c.length), c.column);
  }
}

TEST(MessageLine, ShowMessageCentresOnRow43OfPage0AndLeavesCursorBehind) {
  TestRig rig;
  // Page 1 is selected for drawing and showing first, so the checks for page 0 prove that
  // showMessage switches both.
  rig.screen().setScreenPages(1, 1);
  showMessage(rig.s, *rig.io, "Loading Waveform...");
  EXPECT_EQ(rig.screen().model().drawPage(), 0);
  EXPECT_EQ(rig.screen().model().shownPage(), 0);
  EXPECT_EQ(rig.rowText(43), std::string(29, ' ') + "Loading Waveform...");
  EXPECT_EQ(rig.screen().cursorRow(), 43);
  // The text has 19 characters and starts at column 30, so the cursor ends at 49.
  EXPECT_EQ(rig.screen().cursorColumn(), 49);
  EXPECT_EQ(rig.screen().textColour(), rig.s.colours.keyColour);
  // A white glyph pixel of the "L" at column 30.
  bool lit = false;
  // Cells are 8 by 8 pixels and counted from 1: row 43 begins at y = 42 * 8 = 336 and column 30 at
  // x = 29 * 8 = 232.
  for (int y = 336; y < 344; ++y)
    for (int x = 232; x < 240; ++x) lit = lit || rig.pixel(0, x, y) == 15;
  EXPECT_TRUE(lit);

  // An empty message clears the line and leaves the cursor at column 40, the centring column for
  // length 0.
  showMessage(rig.s, *rig.io, "");
  EXPECT_EQ(rig.rowText(43), "");
  EXPECT_EQ(rig.screen().cursorColumn(), 40);
  EXPECT_EQ(rig.rowText(42), "");  // nothing scrolled
}

TEST(MessageLine, BothPagesMessageIsInAlertColourOnEachPage) {
  TestRig rig;
  showMessageBothPages(rig.s, *rig.io, "Press ESC to finish updating.");
  for (int page = 0; page <= 1; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(rig.rowText(43, page), std::string(25, ' ') + "Press ESC to finish updating.");
    int colour = 0;
    // The message has 29 characters and starts at column 26, so its first cell begins at x = 25 *
    // 8 = 200. The scan stops at the first lit pixel.
    for (int x = 200; x < 208 && colour == 0; ++x)
      for (int y = 336; y < 344 && colour == 0; ++y) colour = rig.pixel(page, x, y);
    EXPECT_EQ(colour, rig.s.colours.alertColour);
  }
  EXPECT_EQ(rig.screen().model().drawPage(), 0);
  EXPECT_EQ(rig.screen().model().shownPage(), 0);
}

// One run of the editor. Each string in keys is one key press, which may hold two bytes, and tones
// is the number of refused keys expected.
struct EditCase {
  const char* name;
  std::vector<std::string> keys;
  int maxLength;
  std::string result;
  int tones;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes, so it must stay in the same namespace as EditCase.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class LineEditor : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditor, ReturnsWhatTheKeysMake) {
  const auto& c = GetParam();
  TestRig rig;
  showMessage(rig.s, *rig.io, "Enter filename to load : ");
  for (const auto& k : c.keys) rig.io->keys.pushKey(k);
  // The old content must not reach the result: the escape case expects an empty text, not "old".
  std::string text = "old";
  editLine(rig.s, *rig.io, c.maxLength, text);
  EXPECT_EQ(text, c.result);
  int tones = 0;
  for (const auto& e : rig.sound->events) tones += e == "tone 1000 27";
  EXPECT_EQ(tones, c.tones);
}

const std::string kEnter = "\r", kEsc = "\x1b", kBs = "\b";

// In the second case the ninth digit sounds the tone and is dropped, then the backspace removes
// the 8, which leaves 1234567. The extended key needs an explicit length of 2, since its first
// byte is NUL and would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditor,
    testing::Values(
        EditCase{"typed", {"a", "B", "1", kEnter}, 8, "aB1", 0},
        EditCase{"ninth refused",
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9", kBs, kEnter},
                 8,
                 "1234567",
                 1},
        EditCase{"escape drops all", {"a", "b", kEsc}, 8, "", 0},
        EditCase{"backspace on empty", {kBs, kBs, "x", kEnter}, 8, "x", 0},
        EditCase{"control codes taken as typed", {"\t", "z", kEnter}, 2, "\tz", 0},
        // An extended key adds two bytes but one position; the text keeps n bytes.
        EditCase{
            "extended key", {"a", std::string("\0H", 2), kEnter}, 8, std::string("a\0", 2), 0}),
    [](const auto& p) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "ninth
      // refused" becomes ninth_refused. Names must still differ after the replacement.
      std::string n = p.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The editor takes its start from the cursor that showMessage leaves behind the prompt, so the
// message has to be shown first. Typing begins at column 53, and after Enter no block remains on
// the line.
TEST(LineEditor, StartsBehindThePromptAndErasesItsBlock) {
  TestRig rig;
  showMessage(rig.s, *rig.io, "Enter filename to load : ");  // columns 28 … 52
  rig.type("AB");
  rig.keys({kBs, kEnter});
  std::string text;
  editLine(rig.s, *rig.io, 8, text);
  EXPECT_EQ(text, "A");
  EXPECT_EQ(rig.rowText(43), std::string(27, ' ') + "Enter filename to load : A");
}

// Escape empties the result but not the screen: the letters and the block \xDB behind them stay
// until something else writes the line.
TEST(LineEditor, EscapeLeavesTypedCharactersAndBlockOnScreen) {
  TestRig rig;
  showMessage(rig.s, *rig.io, "Enter filename to load : ");
  rig.type("AB");
  rig.keys({kEsc});
  std::string text;
  editLine(rig.s, *rig.io, 8, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(rig.rowText(43), std::string(27, ' ') + "Enter filename to load : AB\xDB");
}

// Typing starts at column 47, so 33 characters fill columns 47 to 79 and the block stands in 80.
// The other 7 of the 40 are refused with one sound each, well before maxLength 60 is reached.
TEST(LineEditor, RefusesCharactersWhoseBlockWouldLeaveColumn80) {
  TestRig rig;
  showMessage(rig.s, *rig.io, "Description : ");  // ends in column 46
  rig.type(std::string(40, 'x'));
  rig.keys({kEnter});
  std::string text;
  editLine(rig.s, *rig.io, 60, text);
  EXPECT_EQ(text, std::string(33, 'x'));
  EXPECT_EQ(rig.sound->events.size(), 7u);
  EXPECT_TRUE(rig.trapped.empty());
}

}  // namespace
}  // namespace fenk::console
