// SPDX-License-Identifier: GPL-3.0-or-later
// The F command's listing: the folder's path, the matching entries four to a row in
// 8.3 layout, folders marked, the free space; every name a save accepted among them;
// nothing matching, or a folder that cannot be read, reported after the path line.
#include "console/file_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::console {
namespace {

namespace fs = std::filesystem;
using test::spit;
using test::TestRig;

TEST(FileListing, FourEntriesARowThenTheFreeSpace) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  faulty.plan().freeBytes = 123456;
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  for (const char* f :
       {"C.WAV", "A.WAV", "DATA.WAV", "B.WAV", "noise.wav", "LONGNAME1.WAV", "X.TXT", "A.WAV.BAK"})
    spit(rig.dir / f, "x");
  fs::create_directory(rig.dir / "SUB.WAV");
  fs::create_directory(rig.dir / "OTHER");
  auto& scr = rig.screen();
  scr.setTextViewport(35, 43);
  printFileListing(*rig.io, "*.WAV");
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(rig.rowText(35), fs::current_path().string());
  EXPECT_EQ(rig.rowText(36), "A       .WAV      B       .WAV      C       .WAV      DATA    .WAV");
  EXPECT_EQ(rig.rowText(37), "LONGNAME.WAV      SUB     .WAV<DIR> noise   .wav");
  EXPECT_EQ(rig.rowText(38), " 123456 Bytes free");
  EXPECT_EQ(scr.cursorRow(), 39);
  EXPECT_EQ(scr.cursorColumn(), 1);
}

// Every name a save accepts is listed beside the others, as it is, cut to the name
// column: "*", "?", ":", blanks and control codes (shown as "?") included.
TEST(FileListing, ShowsEveryPairASaveAccepted) {
  TestRig rig;
  auto& files = rig.io->files;
  for (const char* name : {"*", "a b", "trail ", "lpt2:", "Q?", "c\ad", "DATA", "NOISE", "SINE"}) {
    SCOPED_TRACE(name);
    files.openFile(std::string(name) + ".DSC", platform::FileMode::Output,
                   platform::Replace::Staged);
    files.writeTextLine("x");
    files.closeFiles();
    files.openFile(std::string(name) + ".WAV", platform::FileMode::Binary,
                   platform::Replace::Staged);
    files.writeWordAt(1, 7);
    files.closeFiles();
    files.commitStaged();
  }
  ASSERT_TRUE(rig.trapped.empty());
  rig.screen().setTextViewport(35, 43);
  printFileListing(*rig.io, "*.WAV");
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_TRUE(rig.sound->events.empty());  // a BEL in a name is shown, not rung
  EXPECT_EQ(rig.rowText(36), "*       .WAV      A B     .WAV      C?D     .WAV      DATA    .WAV");
  EXPECT_EQ(rig.rowText(37), "LPT2:   .WAV      NOISE   .WAV      Q?      .WAV      SINE    .WAV");
  EXPECT_EQ(rig.rowText(38), "TRAIL   .WAV");
}

TEST(FileListing, NothingMatchingReports53AfterTheDirectoryLine) {
  TestRig rig;
  spit(rig.dir / "X.TXT", "x");
  rig.screen().setTextViewport(35, 43);
  printFileListing(*rig.io, "*.WAV");
  EXPECT_EQ(rig.trapped, (std::vector<int>{53}));
  EXPECT_EQ(rig.rowText(35), fs::current_path().string());
  EXPECT_EQ(rig.rowText(36), "");
}

TEST(FileListing, AFolderThatCannotBeReadReports53AfterTheDirectoryLine) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  faulty.plan().failFolderReadOf = ".";
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  spit(rig.dir / "A.WAV", "a");
  rig.screen().setTextViewport(35, 43);
  printFileListing(*rig.io, "*.WAV");
  EXPECT_EQ(rig.trapped, (std::vector<int>{53}));
  EXPECT_EQ(faulty.folderReadsOf("."), 1);
  EXPECT_EQ(rig.rowText(35), fs::current_path().string());
  EXPECT_EQ(rig.rowText(36), "");
  EXPECT_EQ(test::slurp(rig.dir / "A.WAV"), "a");
}

}  // namespace
}  // namespace fenk::console
