// SPDX-License-Identifier: GPL-3.0-or-later
// A save killed at a random moment: a child process saves two different waveforms
// over one name in turn, without end, telling the test through a pipe each time a
// save is done, and is killed with SIGKILL after a random number of saves (0 to 3)
// and a random part of one save's time more; once a restarted program has looked at
// the folder, the pair must be one of the two whole, byte for byte, beside nothing but
// the user's own file (no hidden litter), and have loaded as it. Counting the saves,
// not the time since the child started, puts the kills inside the saves however
// slowly a busy machine runs the child.
// FENK_KILL_ROUNDS sets the number of kills (default 40); the counts and delays come
// from a fixed seed, FENK_KILL_SEED (default 1).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "files/files_fixture.h"
#include "files/waveform_files.h"
#include "support/test_platform.h"

namespace fenk::files {
namespace {

using test::keysAtWaits;
using test::slurp;
using test::TestRig;
using test::typed;

struct Waveform {
  std::string description;
  state::ChannelSettings settings;
  int seed;
};

struct Pair {
  std::string dsc, wav;
  bool operator==(const Pair&) const = default;
};

void fill(TestRig& rig, const Waveform& w) {
  rig.s.current = w.settings;
  for (int k = 0; k < state::kSampleCells; ++k)
    rig.s.ch1Samples[static_cast<std::size_t>(k)] =
        static_cast<std::int16_t>((k * w.seed + k / 97) & 255);
}

void save(TestRig& rig, const Waveform& w) {
  fill(rig, w);
  keysAtWaits(rig, typed({"WAVE\r", w.description, "\r", "k"}), false);
  saveWaveform(rig.s, *rig.io);
}

Pair pairIn(const std::filesystem::path& dir) {
  return {slurp(dir / "WAVE.DSC"), slurp(dir / "WAVE.WAV")};
}

int envNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

TEST(SaveKill, AKilledSaveLeavesTheOldOrTheNewPairWhole) {
  const Waveform a{"first waveform", {2, state::Fixed4::fromRaw(50), 32766, 0}, 3};
  const Waveform b{"the second one, longer", {20, state::Fixed4::fromRaw(10000), 16383, -1}, 11};
  TestRig rig;
  test::spit(rig.dir / "notes", "the user's own file");
  save(rig, b);
  const Pair pairB = pairIn(rig.dir);
  save(rig, a);
  const Pair pairA = pairIn(rig.dir);
  ASSERT_TRUE(rig.trapped.empty());
  ASSERT_FALSE(pairA.dsc == pairB.dsc || pairA.wav == pairB.wav);

  // How long one save takes here, to spread the kills over a save.
  const auto start = std::chrono::steady_clock::now();
  save(rig, a);
  const auto saveTime = std::chrono::steady_clock::now() - start;
  const auto span = std::max<std::chrono::nanoseconds>(saveTime, std::chrono::milliseconds(1));

  const int rounds = envNumber("FENK_KILL_ROUNDS", 40);
  std::mt19937 random(static_cast<unsigned>(envNumber("FENK_KILL_SEED", 1)));
  std::uniform_int_distribution<int> savesFirst(0, 3);
  std::uniform_int_distribution<std::int64_t> delay(0, span.count());
  int seenA = 0, seenB = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      const auto tell = [&] { [[maybe_unused]] ssize_t n = write(progress[1], "s", 1); };
      tell();  // started
      try {
        for (;;) {
          save(rig, b);
          tell();
          save(rig, a);
          tell();
        }
      } catch (...) {
      }
      _exit(1);
    }
    close(progress[1]);
    const int waitFor = 1 + savesFirst(random);
    int told = 0;
    for (char c; told < waitFor && read(progress[0], &c, 1) == 1;) ++told;
    std::this_thread::sleep_for(std::chrono::nanoseconds(delay(random)));
    kill(child, SIGKILL);
    close(progress[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(told == waitFor && WIFSIGNALED(status)) << "the saving child ended by itself";

    // A restarted program looks at the folder first: its first look-up finishes an
    // interrupted save and removes what one left before its journal stood.
    platform::FileChannel restarted(rig.io->trap, rig.io->printers);
    EXPECT_TRUE(restarted.fileExists("WAVE.DSC"));
    EXPECT_EQ(test::entries(rig.dir), (std::set<std::string>{"WAVE.DSC", "WAVE.WAV", "notes"}));
    keysAtWaits(rig, typed({"WAVE\r", "k"}), false);
    loadWaveform(rig.s, *rig.io);
    const Pair left = pairIn(rig.dir);
    const bool isA = left == pairA, isB = left == pairB;
    ASSERT_TRUE(isA || isB) << "a mixture: description of "
                            << (left.dsc == pairA.dsc   ? "the first"
                                : left.dsc == pairB.dsc ? "the second"
                                                        : "neither")
                            << ", samples of "
                            << (left.wav == pairA.wav   ? "the first"
                                : left.wav == pairB.wav ? "the second"
                                                        : "neither");
    (isA ? seenA : seenB)++;

    // It loaded as the waveform it is.
    TestRig expected;
    fill(expected, isA ? a : b);
    EXPECT_EQ(rig.s.current, expected.s.current);
    const auto last = static_cast<std::size_t>(expected.s.current.bufferLast);
    EXPECT_TRUE(std::equal(rig.s.ch1Samples.begin(), rig.s.ch1Samples.begin() + last + 1,
                           expected.s.ch1Samples.begin()));
    EXPECT_TRUE(rig.trapped.empty());
  }
  // Both outcomes came up: the kills fell inside the saves, not all before or after.
  EXPECT_GT(seenA, 0);
  EXPECT_GT(seenB, 0);
  std::printf("kills: %d, first pair left %d times, second %d times\n", rounds, seenA, seenB);
}

}  // namespace
}  // namespace fenk::files
