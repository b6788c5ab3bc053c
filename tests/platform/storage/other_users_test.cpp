// SPDX-License-Identifier: GPL-3.0-or-later
// What another user sharing a folder can make of fenk's saves, and what it cannot: a
// name planted ahead of a save's journal leads nowhere; another user's journal is
// neither carried out nor removed, and their leftovers stay; a link planted in any
// part of a path, under the samples' name while the pair is being saved, or as the
// printer's file, makes fenk refuse rather than write through it; and a folder lock
// another process keeps fails a save once, naming the holder, without a second wait.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/errors.h"
#include "platform/storage/file_channel.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/pair_save.h"
#include "platform/storage/printer_routes.h"
#include "platform/storage/staged_names.h"
#include "support/faulty_files.h"
#include "support/planted_link.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::slurp;
using test::spit;

struct OtherUsers : ::testing::Test {
  test::TestRig rig;
  FileChannel& f = rig.io->files;

  void savePair(const std::string& name, const std::string& dsc, const std::string& wav) {
    test::savePair(f, name, dsc, wav);
  }
  // The folder shared as /tmp is: sticky, anyone may write it.
  void share() { fs::permissions(rig.dir, fs::perms::all | fs::perms::sticky_bit); }
};

// The journal once stood under a name anyone could work out, ".~NAME.commit.<pid>":
// a link planted there would have had its target truncated by the next save.
TEST_F(OtherUsers, ANamePlantedWhereAJournalOnceStoodLeadsNowhere) {
  spit(rig.dir / "notes.txt", "the user's notes");
  fs::create_symlink(rig.dir / "notes.txt",
                     rig.dir / (".~WAVE.DSC.commit." + std::to_string(::getpid())));
  savePair("WAVE", "new", "samples");
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(slurp(rig.dir / "notes.txt"), "the user's notes");
  EXPECT_EQ(slurp(rig.dir / "WAVE.WAV"), "samples");
}

// The journal's text says which files to rename over which: one another user wrote
// would rename their file over the user's.
TEST_F(OtherUsers, AnotherUsersJournalIsNeitherCarriedOutNorRemovedAndIsReportedOnce) {
  if (!test::canPlantAsAnotherUser()) GTEST_SKIP() << "only root can write as nobody";
  share();
  spit(rig.dir / "doc.txt", "the user's document");
  ASSERT_TRUE(test::plantFileAsNobody(rig.dir / ".~lock.doc.txt#", "their text"));
  ASSERT_TRUE(test::plantFileAsNobody(rig.dir / ".~Q.DSC.commit", ".~lock.doc.txt#\ndoc.txt\n"));
  // A staged file of theirs whose process is gone looks like a leftover: it stays too.
  const pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string leftover = ".~X.DSC." + std::to_string(gone) + ".123456789";
  ASSERT_TRUE(test::plantFileAsNobody(rig.dir / leftover, "theirs"));
  const std::set<std::string> before = entries(rig.dir);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(f.fileExists("Q.DSC"));
  FileChannel again(rig.io->trap, rig.io->printers);
  EXPECT_FALSE(again.fileExists("Q.DSC"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(rig.dir / "doc.txt"), "the user's document");
  EXPECT_EQ(entries(rig.dir), before);
  EXPECT_EQ(said,
            "fenk: .~Q.DSC.commit: a journal of another user's save: left alone\n"
            "fenk: " +
                leftover + ": a staged file of another user's save: left alone\n");
}

// "S DATA/SC" with DATA a link planted to another folder would replace that folder's
// files: the rule on planted links holds for every part of the path.
TEST_F(OtherUsers, AFolderLinkAnotherUserPlantedIsNotFollowed) {
  if (!test::canPlantAsAnotherUser()) GTEST_SKIP() << "only root can plant a link as nobody";
  const fs::path docs = test::freshFolder("docs");
  spit(docs / "SC.DSC", "the owner's");
  share();
  ASSERT_TRUE(test::plantLinkAsNobody(docs, rig.dir / "DATA"));
  savePair("DATA/SC", "new", "samples");
  ASSERT_FALSE(rig.trapped.empty());
  EXPECT_EQ(rig.trapped.front(), err::kPathFileAccess);
  EXPECT_EQ(entries(docs), (std::set<std::string>{"SC.DSC"}));
  EXPECT_EQ(slurp(docs / "SC.DSC"), "the owner's");
  fs::remove_all(docs);
}

// A link that takes the samples' name while the pair is written would fail the second
// rename for good, after the description's: the targets are checked again before the
// first rename, and the save is refused whole.
TEST_F(OtherUsers, ALinkPlantedUnderTheSamplesNameMeanwhileRefusesThePairBeforeAnyRename) {
  spit(rig.dir / "elsewhere", "not to be written");
  test::FaultPlan plan;
  plan.onOpen = [&](const std::string& path) {
    if (path.find(".~WAVE.WAV.") != std::string::npos && !fs::exists(rig.dir / "WAVE.WAV"))
      fs::create_symlink(rig.dir / "elsewhere", rig.dir / "WAVE.WAV");
  };
  test::FaultyFiles host(plan);
  f.useHostFiles(host);
  savePair("WAVE", "new", "samples");
  f.useHostFiles(systemHostFiles());
  EXPECT_EQ(rig.trapped, std::vector<int>{err::kPathFileAccess});
  EXPECT_EQ(rig.io->trap.lastDetail().subject, "WAVE.WAV");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"WAVE.WAV", "elsewhere"}));
  EXPECT_EQ(slurp(rig.dir / "elsewhere"), "not to be written");
}

TEST_F(OtherUsers, APrinterFileThatIsPlantedOrHasOtherNamesIsRefusedAndLeftAsItWas) {
  spit(rig.dir / "notes.txt", "the user's notes");
  PrinterDevices printers({"", "", ""});
  fs::create_hard_link(rig.dir / "notes.txt", rig.dir / "LPT1.PRN");
  EXPECT_EQ(printers.open(1), err::kPathFileAccess);
  EXPECT_EQ(printers.failureReason(),
            "the file has other names (hard links): it is not written to");
  fs::remove(rig.dir / "LPT1.PRN");
  if (test::canPlantAsAnotherUser()) {
    share();
    ASSERT_TRUE(test::plantLinkAsNobody(rig.dir / "notes.txt", rig.dir / "LPT1.PRN"));
    EXPECT_EQ(printers.open(1), err::kPathFileAccess);
    EXPECT_EQ(printers.failureReason(), kPlantedLinkReason);
    fs::remove(rig.dir / "LPT1.PRN");
    ASSERT_TRUE(test::plantFileAsNobody(rig.dir / "LPT1.PRN", "theirs"));
    fs::permissions(rig.dir / "LPT1.PRN", fs::perms::all);
    EXPECT_EQ(printers.open(1), err::kPathFileAccess);
    EXPECT_EQ(slurp(rig.dir / "LPT1.PRN"), "theirs");
  }
  EXPECT_EQ(slurp(rig.dir / "notes.txt"), "the user's notes");
  // The user's own link is the user's route.
  fs::remove(rig.dir / "LPT1.PRN");
  fs::create_symlink(rig.dir / "notes.txt", rig.dir / "LPT1.PRN");
  ASSERT_EQ(printers.open(1), 0);
  EXPECT_EQ(printers.write(" and a job"), 0);
  EXPECT_EQ(printers.close(), 0);
  EXPECT_EQ(slurp(rig.dir / "notes.txt"), "the user's notes and a job");
}

// A job the disk cannot take whole leaves the printer's file as it was: an old file
// keeps its old jobs alone, one the job made is gone.
TEST_F(OtherUsers, APrinterJobTheDiskCannotTakeIsTakenBack) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "an old file" : "a new file");
    fs::remove(rig.dir / "LPT1.PRN");
    if (before) spit(rig.dir / "LPT1.PRN", "the last job");
    for (const std::int64_t room : {0, 5}) {
      test::FaultPlan plan;
      plan.diskFullAfterBytes = room;
      test::FaultyFiles host(plan);
      PrinterDevices printers({"", "", ""});
      printers.useHostFiles(host);
      ASSERT_EQ(printers.open(1), 0);
      EXPECT_EQ(printers.write("a job of many bytes"), err::kDiskFull);
      EXPECT_EQ(printers.write("and more"), err::kDiskFull);
      EXPECT_EQ(printers.close(), 0);
      EXPECT_EQ(fs::exists(rig.dir / "LPT1.PRN"), before);
      if (before) {
        EXPECT_EQ(slurp(rig.dir / "LPT1.PRN"), "the last job");
      }
    }
  }
}

// Anyone may flock a shared folder. A save waits once for it, fails once with one line
// that names the holder, and the next save in that folder does not wait again.
TEST_F(OtherUsers, AFolderLockAnotherProcessKeepsFailsTheSaveOnceAndIsNotWaitedForAgain) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(rig.dir.c_str(), O_RDONLY | O_DIRECTORY);
    [[maybe_unused]] const int locked = ::flock(fd, LOCK_EX);
    [[maybe_unused]] const ssize_t n = ::write(ready[1], "l", 1);
    ::pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  test::FaultPlan plan;
  plan.lockWaitCap_ms = 50;
  test::FaultyFiles host(plan);
  f.useHostFiles(host);
  std::ostringstream lines;
  rig.io->trap.install([this](int n) { rig.trapped.push_back(n); }, TrapReports::OnStandardError);
  rig.io->trap.setReportStream(&lines);
  savePair("WAVE", "new", "samples");
  f.openFile("GORVFENK.CFG", FileMode::Output, Replace::Staged);
  f.discardStaged();
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  f.useHostFiles(systemHostFiles());
  EXPECT_EQ(host.lockWaits(), (std::vector<int>{kSaveLockWait_ms, 0, 0}));
  const std::string folder = rig.dir.string();
  const std::string line = lines.str();
  EXPECT_EQ(line.rfind("fenk: saving WAVE.DSC: another fenk or program holds the save lock of "
                       "the folder " +
                           folder + " (process " + std::to_string(holder),
                       0),
            0u)
      << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 2) << line;  // the pair, the configuration
  EXPECT_EQ(entries(rig.dir), std::set<std::string>{});
}

}  // namespace
}  // namespace fenk::platform
