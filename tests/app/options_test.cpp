// SPDX-License-Identifier: GPL-3.0-or-later
// The start's options: which words --open and --desktop take out of the DOS command
// line, and the pair name an --open path gives L.
#include "app/options.h"

#include <gtest/gtest.h>

namespace fenk::app {
namespace {

using Words = std::vector<std::string>;

TEST(StartOptions, TakeOnlyTheirOwnWordsOutOfTheDosCommandLine) {
  const struct {
    Words words;
    std::string openPath;
    bool desktop;
    // What is left after the options are taken out, in the order given.
    Words dosWords;
  } cases[] = {
      {{}, "", false, {}},
      {{"M"}, "", false, {"M"}},
      {{"--open", "a/SINE.DSC", "M"}, "a/SINE.DSC", false, {"M"}},
      {{"M", "--open=SINE"}, "SINE", false, {"M"}},
      {{"--desktop"}, "", true, {}},
      {{"--desktop", "/home/me/SINE.DSC"}, "/home/me/SINE.DSC", true, {}},
      {{"--desktop", "M"}, "", true, {"M"}},
      {{"--OPEN", "x", "-open", "--desktops"}, "", false, {"--OPEN", "x", "-open", "--desktops"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    StartOptions options;
    std::string problem;
    // A refusal here ends the whole test, not just this case, since the fields compared below
    // would then mean nothing.
    ASSERT_TRUE(parseStartOptions(c.words, options, problem)) << problem;
    EXPECT_EQ(options.openPath, c.openPath);
    EXPECT_EQ(options.desktop, c.desktop);
    EXPECT_EQ(options.dosWords, c.dosWords);
  }
}

// An empty name counts as no name in both spellings, and a path after --desktop counts as a pair,
// so it collides with an earlier --open.
TEST(StartOptions, RefuseAnOpenWithoutANameOrTwoPairs) {
  const struct {
    Words words;
    const char* problem;
  } cases[] = {
      {{"--open"}, "option '--open' needs the name of a pair"},
      {{"--open="}, "option '--open' needs the name of a pair"},
      {{"--open", ""}, "option '--open' needs the name of a pair"},
      {{"--open", "a", "--open", "b"}, "a pair to open is named twice"},
      {{"--open", "a", "--desktop", "/x/b"}, "a pair to open is named twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    StartOptions options;
    std::string problem;
    EXPECT_FALSE(parseStartOptions(c.words, options, problem));
    EXPECT_EQ(problem, c.problem);
  }
}

// The limit of 8 applies to code page 437 characters, not UTF-8 bytes: eight é take 16 bytes and
// pass, nine are refused. Only .DSC and .WAV, in any letter case, are cut off; another extension
// counts towards the name.
TEST(PairToOpen, GivesTheFolderAndTheNameLTakes) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"SINE.DSC", ".", "SINE"},
      {"data/sine.wav", "data", "sine"},
      {"/SINE", "/", "SINE"},
      {"/a/b/12345678.Dsc", "/a/b", "12345678"},
      {"x/NOTES.TXT", "x", nullptr},  // NOTES.TXT: 9 characters
      {"x/123456789.DSC", "x", nullptr},
      {"x/.DSC", "x", nullptr},
      {"x/", "x", nullptr},
      {"x/.hidden", "x", nullptr},
      {"x/a\\b.DSC", "x", nullptr},
      // Beyond ASCII: typed in code page 437, and counted in its characters.
      {"x/caf\xC3\xA9.DSC", "x", "caf\x82"},
      {"\xC3\x9C"
       "ber",
       ".",
       "\x9A"
       "ber"},
      {"x/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.WAV", "x",
       "\x82\x82\x82\x82\x82\x82\x82\x82"},
      {"x/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "x", nullptr},
      {"x/caf\xE9.DSC", "x", nullptr},       // Latin-1, not UTF-8
      {"x/\xE6\x97\xA5.DSC", "x", nullptr},  // no such character in code page 437
      {"x/a\x7F"
       "b.DSC",
       "x", nullptr},
      {"x/A B~.DSC", "x", "A B~"},
      {"x/\x80.DSC", "x", nullptr},  // a stray continuation byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PairToOpen pair;
    std::string reason;
    EXPECT_EQ(pairToOpen(c.path, pair, reason), c.name != nullptr) << reason;
    // Checked for refused paths too: the folder is filled in even when the name is not usable.
    EXPECT_EQ(pair.folder, c.folder);
    if (c.name) {
      EXPECT_EQ(pair.name, c.name);
      // One key for each character, plus L before and Enter after: SINE gives 6. Bytes can be
      // counted here because a code page 437 character is one byte.
      EXPECT_EQ(keysToLoad(pair).size(), pair.name.size() + 2);
    }
  }
  // The letters are typed in the case the name has.
  PairToOpen pair{".", "Ab1"};
  EXPECT_EQ(keysToLoad(pair), (std::vector<std::string>{"L", "A", "b", "1", "\r"}));
}

}  // namespace
}  // namespace fenk::app
