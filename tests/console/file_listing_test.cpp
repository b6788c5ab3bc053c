// The F command's listing: the folder's path, the matching entries four to a row in
// 8.3 layout, folders marked, the free space; nothing matching, or a folder that cannot
// be read, reported after the path line.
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
  EXPECT_EQ(rig.rowText(37), "SUB     .WAV<DIR> noise   .wav");
  EXPECT_EQ(rig.rowText(38), " 123456 Bytes free");
  EXPECT_EQ(scr.cursorRow(), 39);
  EXPECT_EQ(scr.cursorColumn(), 1);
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
