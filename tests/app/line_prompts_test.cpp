// SPDX-License-Identifier: GPL-3.0-or-later
// Every prompt that takes typed text, driven through the command loop with its line
// full: the host clock, the names to save, load and export under, and the description
// of a save, whose line ends at column 80 before its 60 characters do. The next key is
// refused with the tone, Backspace erases the last character in place and moves
// nothing else on the screen (also with the block in column 80), ESC leaves the
// command without effect, and ENTER takes what the line holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "files/files_fixture.h"
#include "support/example_pairs.h"
#include "support/test_platform.h"

namespace fenk::app {
namespace {

using test::centred;
using test::entries;
using test::slurp;
using test::TestRig;

const std::string kEnter = "\r", kEsc = "\x1b", kBackspace = "\b";

// The folder every run starts in: one pair to load.
const std::set<std::string> kStartFiles = {"ABCDEFGH.DSC", "ABCDEFGH.WAV"};

struct Prompt {
  const char* name;
  std::vector<std::string> reach;  // the keys from the loop to the prompt
  std::string prompt;
  std::string full;                     // what fills the line to its end
  std::string refused;                  // the key after it
  std::vector<std::string> afterEnter;  // the keys the command then waits for
  std::function<void(TestRig&)> escLeaves, enterMakes;
};

void PrintTo(const Prompt& p, std::ostream* os) {
  *os << p.name;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> keysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

// A rig whose folder holds the pair ABCDEFGH, typing `keys` where the program waits.
std::unique_ptr<TestRig> rigTyping(const std::vector<std::string>& keys, bool sentinel) {
  auto rig = std::make_unique<TestRig>();
  EXPECT_TRUE(test::copyExamplePair("STEP", rig->dir, "ABCDEFGH"));
  rig->s.hostClockSeconds = 5;
  test::keysAtWaits(*rig, keys, sentinel);
  return rig;
}

class FullLine : public testing::TestWithParam<Prompt> {};

TEST_P(FullLine, RefusesTheNextKeyAndBackspaceErasesInPlace) {
  const Prompt& p = GetParam();
  // The screen as the prompt finds it, and after the full line, the refused key and
  // Backspace: each run ends where the program waits for a key no one types.
  const auto atPrompt = rigTyping(p.reach, false);
  EXPECT_THROW(commandLoop(atPrompt->s, *atPrompt->io), test::KeysExhausted);
  ASSERT_EQ(atPrompt->rowText(43), centred(p.prompt) + "\xDB");
  const auto rig = rigTyping(p.reach + keysOf(p.full + p.refused) + std::vector{kBackspace}, false);
  EXPECT_THROW(commandLoop(rig->s, *rig->io), test::KeysExhausted);

  EXPECT_EQ(rig->rowText(43), centred(p.prompt) + p.full.substr(0, p.full.size() - 1) + "\xDB");
  EXPECT_EQ(std::count(rig->sound->events.begin(), rig->sound->events.end(), "tone 1000 27"), 1);
  const std::uint8_t* before = atPrompt->screen().model().pageData(0);
  const std::uint8_t* now = rig->screen().model().pageData(0);
  const std::size_t aboveTheLine = 42 * 8 * 640;
  EXPECT_TRUE(std::equal(before, before + aboveTheLine, now))
      << "the screen above the message line moved";
}

TEST_P(FullLine, EscLeavesTheCommandWithoutEffectAndEnterTakesTheLine) {
  const Prompt& p = GetParam();
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "ESC" : "ENTER");
    const auto rig = rigTyping(p.reach + keysOf(p.full + p.refused) +
                                   (esc ? std::vector{kEsc} : std::vector{kEnter} + p.afterEnter) +
                                   std::vector<std::string>{"Q"},
                               true);
    commandLoop(rig->s, *rig->io);
    EXPECT_TRUE(test::allKeysTaken(*rig));
    (esc ? p.escLeaves : p.enterMakes)(*rig);
  }
}

void nothingSaved(TestRig& rig) {
  EXPECT_EQ(entries(rig.dir), kStartFiles);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPrompt, FullLine,
    testing::Values(Prompt{"HostClock",
                           {"C"},
                           "Enter a value for the HOST clock (1-99 seconds) : ",
                           "42",
                           "7",
                           {},
                           [](TestRig& rig) { EXPECT_EQ(rig.s.hostClockSeconds, 0); },
                           [](TestRig& rig) { EXPECT_EQ(rig.s.hostClockSeconds, 42); }},
                    Prompt{"SaveName",
                           {"S"},
                           "Enter filename to save to (8 chars only, no extension) : ",
                           "SAVEDPAI",
                           "R",
                           {"d", kEnter, "k"},
                           nothingSaved,
                           [](TestRig& rig) {
                             EXPECT_EQ(slurp(rig.dir / "SAVEDPAI.DSC").substr(0, 3), "d\r\n");
                             EXPECT_EQ(slurp(rig.dir / "SAVEDPAI.WAV").size(), 32768u);
                           }},
                    // The description starts in column 47: 33 characters reach column 79, and the
                    // block stands in column 80.
                    Prompt{"DescriptionToColumn80",
                           {"S", "N", kEnter},
                           "Description : ",
                           "a description that reaches col 79",
                           "!",
                           {"k"},
                           nothingSaved,
                           [](TestRig& rig) {
                             EXPECT_EQ(slurp(rig.dir / "N.DSC").substr(0, 35),
                                       "a description that reaches col 79\r\n");
                           }},
                    Prompt{"LoadName",
                           {"L"},
                           "Enter filename to load : ",
                           "ABCDEFGH",
                           "I",
                           {"k"},
                           [](TestRig& rig) {
                             EXPECT_EQ(rig.s.current.bufferLast, 32766);
                             EXPECT_TRUE(std::all_of(rig.s.ch1Samples.begin(),
                                                     rig.s.ch1Samples.end(),
                                                     [](std::int16_t v) { return v == 0; }));
                           },
                           [](TestRig& rig) {
                             EXPECT_EQ(rig.s.current.bufferLast, 4095);
                             const std::string wav = slurp(test::kExamplesDir / "STEP.WAV");
                             EXPECT_TRUE(std::equal(rig.s.ch1Samples.begin(),
                                                    rig.s.ch1Samples.begin() + 4096, wav.begin(),
                                                    [](std::int16_t v, char b) {
                                                      return v == static_cast<unsigned char>(b);
                                                    }));
                           }},
                    Prompt{"ExportName",
                           {"E"},
                           "Enter filename to save ASCII data to (no .EXT) : ",
                           "EXPORTED",
                           "X",
                           {"k"},
                           nothingSaved,
                           [](TestRig& rig) {
                             EXPECT_EQ(slurp(rig.dir / "EXPORTED.ASC").size(), 32767u * 4);
                           }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fenk::app
