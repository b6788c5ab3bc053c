// SPDX-License-Identifier: GPL-3.0-or-later
// Two fenks saving in one folder: the folder's lock makes their saves of one pair follow
// one another, so the pair on disk is always one save's whole; a save that finds the lock
// held waits for it, and fails with a clear error only when it stays held; and the look
// at a folder for crashed saves' leftovers leaves a live save's files alone, even when
// that save runs in another pid namespace where its process number means nothing.
#include "platform/storage/folder_lock.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/storage/file_channel.h"
#include "platform/storage/host_files.h"
#include "platform/storage/pair_save.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using test::entries;
using test::slurp;
using test::spit;

// Writer `who`'s save number `round` of the pair WAVE: a description naming both, and
// samples that only that save writes.
std::string descriptionOf(int who, int round) {
  return "writer " + std::to_string(who) + " round " + std::to_string(round) + "\r\n";
}
std::string samplesOf(int who, int round) {
  std::string bytes(8193, static_cast<char>('a' + who));
  for (std::size_t k = 0; k < bytes.size(); k += 97) bytes[k] = static_cast<char>(round & 0x7F);
  return bytes;
}

// Saves the pair WAVE as the S command does; `dsc` is the file's bytes, its line end
// included.
void savePair(FileChannel& f, const std::string& dsc, const std::string& wav) {
  test::savePair(f, "WAVE", dsc.substr(0, dsc.size() - 2), wav);
}

// "" when the folder holds one save's whole pair, otherwise what it holds instead.
std::string mixture(const std::filesystem::path& dir) {
  const std::string dsc = slurp(dir / "WAVE.DSC"), wav = slurp(dir / "WAVE.WAV");
  for (int who = 0; who < 2; ++who)
    for (int round = 0; round < 1000; ++round)
      if (dsc == descriptionOf(who, round)) {
        return wav == samplesOf(who, round) ? "" : "the samples of another save beside " + dsc;
      }
  return "a description of no save: " + dsc;
}

// Starts two writers, each a fenk of its own (a fresh channel) in a child process that
// saves the pair for rounds `first` to `end` - 1, every save of which must stand. A
// failure (the "Device I/O error" of a journal another save had finished) ends the
// writer with 10 + the error number as its exit status.
void startWriters(test::TestRig& rig, int first, int end, pid_t (&writers)[2]) {
  for (int who = 0; who < 2; ++who) {
    writers[who] = fork();
    ASSERT_GE(writers[who], 0);
    if (writers[who] == 0) {
      FileChannel own(rig.io->trap, rig.io->printers);
      for (int round = first; round < end; ++round) {
        savePair(own, descriptionOf(who, round), samplesOf(who, round));
        if (!rig.trapped.empty()) _exit(10 + rig.trapped.front() % 100);
      }
      _exit(0);
    }
  }
}

TEST(FolderLock, TwoFenksSavingOnePairInOneFolderNeverLeaveItMixed) {
  test::TestRig rig;
  FileChannel& f = rig.io->files;
  savePair(f, descriptionOf(0, 0), samplesOf(0, 0));
  ASSERT_TRUE(rig.trapped.empty());
  pid_t writers[2];
  ASSERT_NO_FATAL_FAILURE(startWriters(rig, 1, 300, writers));
  // Meanwhile the pair is looked at under the folder's lock, as a save would find it.
  int looks = 0;
  std::string firstMixture;
  for (bool running = true; running;) {
    FolderLock lock;
    ASSERT_EQ(lockFolder(systemHostFiles(), rig.dir.string(), kSaveLockWait_ms, lock), 0);
    if (const std::string m = mixture(rig.dir); !m.empty() && firstMixture.empty())
      firstMixture = m;
    unlockFolder(systemHostFiles(), lock);
    ++looks;
    running =
        waitpid(writers[0], nullptr, WNOHANG) == 0 || waitpid(writers[1], nullptr, WNOHANG) == 0;
  }
  for (const pid_t w : writers) {
    int status = 0;
    waitpid(w, &status, 0);
  }
  EXPECT_EQ(firstMixture, "") << "after " << looks << " looks";
  EXPECT_EQ(mixture(rig.dir), "");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"WAVE.DSC", "WAVE.WAV"}));
}

TEST(FolderLock, EverySaveOfTwoFenksStandsAndTheLastOneIsThePairLeft) {
  test::TestRig rig;
  constexpr int kRounds = 200;
  int results[2];
  pid_t writers[2];
  ASSERT_NO_FATAL_FAILURE(startWriters(rig, 0, kRounds, writers));
  for (int who = 0; who < 2; ++who) {
    int status = 0;
    ASSERT_EQ(waitpid(writers[who], &status, 0), writers[who]);
    results[who] = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  }
  EXPECT_EQ(results[0], 0) << "the first writer's save failed with " << results[0] - 10;
  EXPECT_EQ(results[1], 0) << "the second writer's save failed with " << results[1] - 10;
  const std::string dsc = slurp(rig.dir / "WAVE.DSC");
  EXPECT_TRUE(dsc == descriptionOf(0, kRounds - 1) || dsc == descriptionOf(1, kRounds - 1)) << dsc;
  EXPECT_EQ(mixture(rig.dir), "");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"WAVE.DSC", "WAVE.WAV"}));
}

TEST(FolderLock, ASaveWaitsForTheLockAnotherFenkHoldsAndSavesOnceItIsGivenUp) {
  test::TestRig rig;
  spit(rig.dir / "WAVE.DSC", descriptionOf(0, 0));
  spit(rig.dir / "WAVE.WAV", samplesOf(0, 0));
  int held[2], go[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FolderLock lock;
    if (lockFolder(systemHostFiles(), rig.dir.string(), 0, lock) != 0) _exit(2);
    [[maybe_unused]] ssize_t n = write(held[1], "h", 1);
    char c;
    n = read(go[0], &c, 1);
    usleep(200'000);  // the save has begun by now, and waits
    // Still the old pair while the lock is held here: the save did not go past it.
    const bool untouched = mixture(rig.dir).empty() &&
                           slurp(rig.dir / "WAVE.DSC") == descriptionOf(0, 0) &&
                           entries(rig.dir).size() == 2;
    unlockFolder(systemHostFiles(), lock);
    _exit(untouched ? 0 : 3);
  }
  char c;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  [[maybe_unused]] ssize_t n = write(go[1], "g", 1);
  savePair(rig.io->files, descriptionOf(1, 1), samplesOf(1, 1));
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not wait";
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(slurp(rig.dir / "WAVE.DSC"), descriptionOf(1, 1));
  EXPECT_EQ(slurp(rig.dir / "WAVE.WAV"), samplesOf(1, 1));
}

TEST(FolderLock, ALockHeldPastTheWaitFailsTheSaveAndLeavesTheOldPair) {
  test::TestRig rig;
  test::FaultyFiles faulty{test::FaultPlan{}};
  faulty.plan().lockErrno = EWOULDBLOCK;
  rig.io->files.useHostFiles(faulty);
  spit(rig.dir / "WAVE.DSC", "old dsc");
  spit(rig.dir / "WAVE.WAV", "old wav");
  savePair(rig.io->files, descriptionOf(1, 1), samplesOf(1, 1));
  EXPECT_EQ(rig.trapped.front(), 75);
  EXPECT_EQ(slurp(rig.dir / "WAVE.DSC"), "old dsc");
  EXPECT_EQ(slurp(rig.dir / "WAVE.WAV"), "old wav");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"WAVE.DSC", "WAVE.WAV"}));
}

TEST(FolderLock, ALookFromAnotherPidNamespaceLeavesALiveSavesFilesAlone) {
  test::TestRig rig;
  FileChannel& f = rig.io->files;
  spit(rig.dir / "WAVE.DSC", "old dsc");
  spit(rig.dir / "WAVE.WAV", "old wav");
  f.openFile("WAVE.DSC", FileMode::Output, Replace::Staged);
  f.writeTextLine(std::string_view("new dsc"));
  f.closeFiles();
  // The staged description waits under its hidden name while another fenk, in a pid
  // namespace of its own (a container sharing the folder), looks a name up there.
  const pid_t outside = fork();
  ASSERT_GE(outside, 0);
  if (outside == 0) {
    if (unshare(CLONE_NEWPID) != 0) _exit(77);
    const pid_t inside = fork();
    if (inside == 0) {
      FileChannel other(rig.io->trap, rig.io->printers);
      _exit(other.fileExists("WAVE.DSC") ? 0 : 1);
    }
    int status = 0;
    waitpid(inside, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(outside, &status, 0), outside);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    f.discardStaged();
    GTEST_SKIP() << "no new pid namespace may be made here (it needs root)";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  f.openFile("WAVE.WAV", FileMode::Binary, Replace::Staged);
  f.writeBytes("new wav");
  f.closeFiles();
  f.commitStaged();
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(slurp(rig.dir / "WAVE.DSC"), "new dsc\r\n");
  EXPECT_EQ(slurp(rig.dir / "WAVE.WAV"), "new wav");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"WAVE.DSC", "WAVE.WAV"}));
}

}  // namespace
}  // namespace fenk::platform
