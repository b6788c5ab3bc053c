// SPDX-License-Identifier: GPL-3.0-or-later
// Staged replacement under faults: the names on disk kept, nothing touched before the
// commit, a discard that leaves the folder as it was, any failure spoiling the whole
// staging, a write-protected target, a disk that fills up during a long text, and a
// mode or owner the host refuses.
#include "platform/storage/staged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/storage/file_channel.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::slurp;
using test::spit;
using test::TestRig;

struct StagedFixture : ::testing::Test {
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  FileChannel& f = rig.io->files;
  StagedFixture() { f.useHostFiles(faulty); }

  void stageText(const char* name, const std::string& text) {
    f.openFile(name, FileMode::Output, Replace::Staged);
    f.writeTextLine(text);
    f.closeFiles();
  }
};

TEST_F(StagedFixture, ReplacementKeepsTheNameOnDiskAndTouchesNothingBeforeCommit) {
  spit(rig.dir / "noise.dsc", "old dsc");
  spit(rig.dir / "noise.wav", "old wav");
  stageText("NOISE.DSC", "new");
  f.openFile("NOISE.WAV", FileMode::Binary, Replace::Staged);
  f.writeWordAt(1, 0x4241);
  f.closeFiles();
  EXPECT_EQ(slurp(rig.dir / "noise.dsc"), "old dsc");
  EXPECT_EQ(slurp(rig.dir / "noise.wav"), "old wav");
  f.commitStaged();
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"noise.dsc", "noise.wav"}));
  EXPECT_EQ(slurp(rig.dir / "noise.dsc"), "new\r\n");
  EXPECT_EQ(slurp(rig.dir / "noise.wav"), "AB");
  // Each file and the journal went to disk, and the folder with the journal and then
  // with the renames.
  EXPECT_EQ(faulty.fsyncCalls(), 5);
  EXPECT_TRUE(rig.trapped.empty());
}

TEST_F(StagedFixture, DiscardLeavesTheFolderAsItWas) {
  spit(rig.dir / "OLD.ASC", "old");
  stageText("OLD.ASC", "new");
  stageText("FRESH.ASC", "new");
  f.discardStaged();
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"OLD.ASC"}));
  EXPECT_EQ(slurp(rig.dir / "OLD.ASC"), "old");
}

TEST_F(StagedFixture, AnyFailureSpoilsTheWholeStaging) {
  struct Case {
    const char* label;
    std::function<void(test::FaultPlan&)> fault;
    int number;
  };
  const std::vector<Case> cases = {
      {"disk full at byte 0", [](test::FaultPlan& p) { p.diskFullAfterBytes = 0; }, 61},
      {"disk full at byte 3", [](test::FaultPlan& p) { p.diskFullAfterBytes = 3; }, 61},
      {"disk full in the second file", [](test::FaultPlan& p) { p.diskFullAfterBytes = 6; }, 61},
      {"fsync fails", [](test::FaultPlan& p) { p.fsyncErrno = EIO; }, 57},
      {"close fails", [](test::FaultPlan& p) { p.closeErrno = EDQUOT; }, 61},
      {"open of the second fails", [](test::FaultPlan& p) { p.failOpenOf = "B.TXT"; }, 70},
      {"rename fails", [](test::FaultPlan& p) { p.renameErrno = EXDEV; }, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    spit(rig.dir / "A.TXT", "old a");
    spit(rig.dir / "B.TXT", "old b");
    faulty.plan() = test::FaultPlan{};
    c.fault(faulty.plan());
    rig.trapped.clear();
    stageText("A.TXT", "new");  // 5 bytes
    stageText("B.TXT", "new");
    f.commitStaged();
    EXPECT_FALSE(rig.trapped.empty());
    if (!rig.trapped.empty()) {
      EXPECT_EQ(rig.trapped.front(), c.number);
    }
    EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(slurp(rig.dir / "A.TXT"), "old a");
    EXPECT_EQ(slurp(rig.dir / "B.TXT"), "old b");
    faulty.plan() = test::FaultPlan{};
    f.discardStaged();
  }
}

TEST_F(StagedFixture, AWriteProtectedTargetIsNotReplaced) {
  spit(rig.dir / "RO.WAV", "keep");
  faulty.plan().failOpenOf = "RO.WAV";
  faulty.plan().failOpenOnlyForWriting = true;
  f.openFile("RO.WAV", FileMode::Binary, Replace::Staged);
  f.writeWordAt(1, 1);
  f.closeFiles();
  f.commitStaged();
  EXPECT_EQ(rig.trapped, (std::vector<int>{70, 52}));
  EXPECT_EQ(slurp(rig.dir / "RO.WAV"), "keep");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"RO.WAV"}));
}

TEST_F(StagedFixture, LargeTextOutputFailsAtTheWriteThatFillsTheDisk) {
  faulty.plan().diskFullAfterBytes = 100;
  f.openFile("BIG.ASC", FileMode::Output, Replace::Staged);
  const std::string line(1000, 'x');
  int writes = 0;
  while (rig.trapped.empty() && writes < 5000) {
    f.writeTextLine(line);
    ++writes;
  }
  f.writeTextLine(line);
  f.closeFiles();
  f.commitStaged();
  // The first failure, once more for the write after it, and nothing at close.
  EXPECT_EQ(rig.trapped, (std::vector<int>{61, 61}));
  EXPECT_LT(writes, 5000);
  EXPECT_TRUE(entries(rig.dir).empty());
}

TEST_F(StagedFixture, AModeOrOwnerTheHostRefusesLeavesTheNewFileItsOwnAndTheSaveStands) {
  spit(rig.dir / "KEEP.DSC", "old dsc");
  spit(rig.dir / "KEEP.WAV", "old wav");
  fs::permissions(rig.dir / "KEEP.WAV", fs::perms::owner_read | fs::perms::owner_write);
  faulty.plan().fchmodErrno = EPERM;
  faulty.plan().fchownErrno = EPERM;
  stageText("KEEP.DSC", "new");
  f.openFile("KEEP.WAV", FileMode::Binary, Replace::Staged);
  f.writeBytes("AB");
  f.closeFiles();
  f.commitStaged();
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(faulty.fchmodCalls(), 2);
  // Root gives every file its old owner; anyone else only a group not their own.
  if (::geteuid() == 0) {
    EXPECT_EQ(faulty.fchownCalls(), 2);
  }
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"KEEP.DSC", "KEEP.WAV"}));
  EXPECT_EQ(slurp(rig.dir / "KEEP.DSC"), "new\r\n");
  EXPECT_EQ(slurp(rig.dir / "KEEP.WAV"), "AB");
}

TEST_F(StagedFixture, AFolderThatCannotBeReadStillSavesAndFindsOnlyExactNames) {
  fs::create_directory(rig.dir / "SUB");
  spit(rig.dir / "SUB" / "wave.dsc", "old");
  // A journal left by a save that a crash interrupted waits for a folder read.
  spit(rig.dir / "SUB" / ".~OTHER.DSC.commit", ".~OTHER.DSC.1.0\nOTHER.DSC\n");
  faulty.plan().failFolderReadOf = "SUB";
  // Without the folder's entries, no other spelling of a name is found: the typed one
  // names a new file.
  EXPECT_FALSE(f.fileExists("SUB\\WAVE.DSC"));
  f.openFile("SUB\\WAVE.DSC", FileMode::Input);
  EXPECT_EQ(rig.trapped, (std::vector<int>{53}));
  rig.trapped.clear();
  stageText("SUB\\NEW.DSC", "new");
  f.commitStaged();
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_GE(faulty.folderReadsOf("SUB"), 1);
  EXPECT_EQ(entries(rig.dir / "SUB"),
            (std::set<std::string>{".~OTHER.DSC.commit", "NEW.DSC", "wave.dsc"}));
  EXPECT_EQ(slurp(rig.dir / "SUB" / "NEW.DSC"), "new\r\n");
  EXPECT_EQ(slurp(rig.dir / "SUB" / "wave.dsc"), "old");
}

}  // namespace
}  // namespace fenk::platform
