// SPDX-License-Identifier: GPL-3.0-or-later
// Saves through symbolic links and over other users' files: a link is saved through
// to the file it points to (its temporary file in that file's folder) and stays a
// link; the new file keeps the old one's mode and, saved by root, its owner and group;
// a link to anything but an ordinary file is refused and nothing is made beside it; a
// link that another user planted in a shared sticky folder is not followed, as the
// kernel's protected_symlinks would not follow it; and the files of one save must lie
// in one folder, so that one journal covers them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "files/files_fixture.h"
#include "platform/storage/file_channel.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/pair_save.h"
#include "support/faulty_files.h"
#include "support/planted_link.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::slurp;
using test::spit;

struct Saves : ::testing::Test {
  test::TestRig rig;
  FileChannel& f = rig.io->files;

  // A waveform pair's save: two staged files committed together.
  void savePair(const char* name, const std::string& dsc, const std::string& wav) {
    test::savePair(f, name, dsc, wav);
  }
};

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(Saves, ASaveThroughLinksReplacesTheFilesTheyPointToAndKeepsTheLinks) {
  fs::create_directory(rig.dir / "real");
  spit(rig.dir / "real" / "wave.dsc", "old dsc");
  spit(rig.dir / "real" / "wave.wav", "old wav");
  fs::permissions(rig.dir / "real" / "wave.wav",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A relative link, and a chain of two links ending in an absolute one.
  fs::create_symlink("real/wave.dsc", rig.dir / "WAVE.DSC");
  fs::create_symlink(rig.dir / "real" / "wave.wav", rig.dir / "real" / "hop");
  fs::create_symlink("real/hop", rig.dir / "WAVE.WAV");
  savePair("WAVE", "new", "AB");
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_TRUE(fs::is_symlink(rig.dir / "WAVE.DSC"));
  EXPECT_TRUE(fs::is_symlink(rig.dir / "WAVE.WAV"));
  EXPECT_TRUE(fs::is_symlink(rig.dir / "real" / "hop"));
  EXPECT_EQ(slurp(rig.dir / "real" / "wave.dsc"), "new\r\n");
  EXPECT_EQ(slurp(rig.dir / "real" / "wave.wav"), "AB");
  EXPECT_EQ(modeOf(rig.dir / "real" / "wave.wav"), 0640u);
  // Nothing left beside either: no temporary file, no journal.
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"WAVE.DSC", "WAVE.WAV", "real"}));
  EXPECT_EQ(entries(rig.dir / "real"), (std::set<std::string>{"hop", "wave.dsc", "wave.wav"}));
}

TEST_F(Saves, ASaveThroughLinksThatACrashInterruptedIsFinishedAtTheLinksLookUp) {
  fs::create_directory(rig.dir / "real");
  spit(rig.dir / "real" / "wave.dsc", "old dsc");
  spit(rig.dir / "real" / ".~wave.dsc.1.0", "new dsc");
  spit(rig.dir / "real" / "wave.wav", "old wav");
  spit(rig.dir / "real" / ".~wave.wav.1.1", "new wav");
  spit(rig.dir / "real" / ".~wave.dsc.commit",
       ".~wave.dsc.1.0\nwave.dsc\n.~wave.wav.1.1\nwave.wav\n");
  fs::create_symlink("real/wave.dsc", rig.dir / "WAVE.DSC");
  fs::create_symlink("real/wave.wav", rig.dir / "WAVE.WAV");
  EXPECT_TRUE(f.fileExists("WAVE.DSC"));
  EXPECT_EQ(slurp(rig.dir / "real" / "wave.dsc"), "new dsc");
  EXPECT_EQ(slurp(rig.dir / "real" / "wave.wav"), "new wav");
  EXPECT_EQ(entries(rig.dir / "real"), (std::set<std::string>{"wave.dsc", "wave.wav"}));
}

TEST_F(Saves, ALinkToAFileNotYetMadeMakesItAndALinkToADeviceIsRefused) {
  fs::create_directory(rig.dir / "real");
  fs::create_symlink("real/new.asc", rig.dir / "NEW.ASC");
  f.openFile("NEW.ASC", FileMode::Output, Replace::Staged);
  f.writeTextLine(std::string_view("1"));
  f.closeFiles();
  f.commitStaged();
  EXPECT_TRUE(fs::is_symlink(rig.dir / "NEW.ASC"));
  EXPECT_EQ(slurp(rig.dir / "real" / "new.asc"), "1\r\n");

  // /dev/null is no file to replace, and nothing is made in /dev.
  const std::set<std::string> dev = entries("/dev");
  fs::create_symlink("/dev/null", rig.dir / "NUL.ASC");
  f.openFile("NUL.ASC", FileMode::Output, Replace::Staged);
  f.closeFiles();
  f.commitStaged();
  EXPECT_EQ(rig.trapped, (std::vector<int>{75}));
  EXPECT_EQ(entries("/dev"), dev);
  EXPECT_TRUE(fs::is_symlink(rig.dir / "NUL.ASC"));
}

TEST_F(Saves, AWriteProtectedFileBehindALinkStays) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  f.useHostFiles(faulty);
  fs::create_directory(rig.dir / "real");
  spit(rig.dir / "real" / "ro.wav", "keep");
  fs::create_symlink("real/ro.wav", rig.dir / "RO.WAV");
  faulty.plan().failOpenOf = "real/ro.wav";
  faulty.plan().failOpenOnlyForWriting = true;
  f.openFile("RO.WAV", FileMode::Binary, Replace::Staged);
  f.closeFiles();
  f.commitStaged();
  EXPECT_EQ(rig.trapped, (std::vector<int>{70}));
  EXPECT_EQ(slurp(rig.dir / "real" / "ro.wav"), "keep");
  EXPECT_TRUE(fs::is_symlink(rig.dir / "RO.WAV"));
}

TEST_F(Saves, RootSavingOverAnotherUsersPairKeepsTheirOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  for (const char* name : {"WAVE.DSC", "WAVE.WAV"}) {
    spit(rig.dir / name, "theirs");
    ASSERT_EQ(::chown((rig.dir / name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((rig.dir / name).c_str(), 0604), 0);
  }
  savePair("WAVE", "new", "AB");
  EXPECT_TRUE(rig.trapped.empty());
  for (const char* name : {"WAVE.DSC", "WAVE.WAV"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat((rig.dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
  }
  EXPECT_EQ(slurp(rig.dir / "WAVE.WAV"), "AB");
}

TEST_F(Saves, AHardLinkedFileIsReplacedUnderTheNameSavedAndTheOtherNameKeepsTheOldFile) {
  // The safe replace makes a new file: the two names are two files from then on.
  spit(rig.dir / "WAVE.ASC", "old");
  fs::create_hard_link(rig.dir / "WAVE.ASC", rig.dir / "COPY.ASC");
  f.openFile("WAVE.ASC", FileMode::Output, Replace::Staged);
  f.writeTextLine(std::string_view("new"));
  f.closeFiles();
  f.commitStaged();
  EXPECT_EQ(slurp(rig.dir / "WAVE.ASC"), "new\r\n");
  EXPECT_EQ(slurp(rig.dir / "COPY.ASC"), "old");
}

TEST_F(Saves, ALinkAnotherUserPlantedInASharedFolderIsNotFollowedAndNothingIsWritten) {
  if (!test::canPlantAsAnotherUser()) GTEST_SKIP() << "only root can plant a link as nobody";
  // Two of root's files, and a sticky folder anyone may write, like /tmp.
  fs::create_directory(rig.dir / "mine");
  spit(rig.dir / "mine" / "secret", "root's own");
  spit(rig.dir / "mine" / "other", "root's too");
  fs::permissions(rig.dir / "mine" / "secret", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(rig.dir, fs::perms::all | fs::perms::sticky_bit);
  ASSERT_TRUE(test::plantLinkAsNobody(rig.dir / "mine" / "secret", rig.dir / "scope.dsc"));
  ASSERT_TRUE(test::plantLinkAsNobody(rig.dir / "mine" / "other", rig.dir / "scope.wav"));
  const std::set<std::string> shared = entries(rig.dir);
  f.openFile("SCOPE.DSC", FileMode::Output, Replace::Staged);
  ASSERT_FALSE(rig.trapped.empty());
  EXPECT_EQ(rig.trapped.front(), 75);
  EXPECT_EQ(rig.io->trap.lastDetail().reason, kPlantedLinkReason);
  EXPECT_EQ(rig.io->trap.lastDetail().subject, "scope.dsc");
  f.discardStaged();
  rig.trapped.clear();
  savePair("SCOPE", "description text", std::string(8193, 'x'));
  EXPECT_FALSE(rig.trapped.empty());
  EXPECT_EQ(slurp(rig.dir / "mine" / "secret"), "root's own");
  EXPECT_EQ(slurp(rig.dir / "mine" / "other"), "root's too");
  EXPECT_EQ(entries(rig.dir), shared);
  EXPECT_EQ(entries(rig.dir / "mine"), (std::set<std::string>{"other", "secret"}));
  std::string target;
  EXPECT_EQ(followLinks(systemHostFiles(), (rig.dir / "scope.dsc").string(), target), kPlantedLink);
}

TEST_F(Saves, ALinkInASharedFolderIsFollowedWhenItIsTheUsersOrTheFolderOwners) {
  if (!test::canPlantAsAnotherUser()) GTEST_SKIP() << "only root can give a link to nobody";
  struct Case {
    const char* label;
    fs::perms folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  const fs::perms shared = fs::perms::all | fs::perms::sticky_bit;
  const std::vector<Case> cases = {
      {"sticky, anyone may write, another user's link", shared, 0, test::kNobody, false},
      {"the link of the folder's owner", shared, test::kNobody, test::kNobody, true},
      {"the user's own link", shared, test::kNobody, 0, true},
      {"not sticky", fs::perms::all, 0, test::kNobody, true},
      {"sticky, only its group may write", shared & ~fs::perms::others_write, 0, test::kNobody,
       true},
  };
  fs::create_directory(rig.dir / "real");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    rig.trapped.clear();
    const fs::path folder = rig.dir / "shared";
    fs::remove_all(folder);
    fs::create_directory(folder);
    spit(rig.dir / "real" / "wave.asc", "old");
    fs::create_symlink(rig.dir / "real" / "wave.asc", folder / "WAVE.ASC");
    ASSERT_EQ(::lchown((folder / "WAVE.ASC").c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    fs::permissions(folder, c.folderMode);
    f.openFile("shared/WAVE.ASC", FileMode::Output, Replace::Staged);
    f.writeTextLine(std::string_view("new"));
    f.closeFiles();
    f.commitStaged();
    EXPECT_EQ(rig.trapped.empty(), c.followed);
    EXPECT_EQ(slurp(rig.dir / "real" / "wave.asc"), c.followed ? "new\r\n" : "old");
    std::string target;
    EXPECT_EQ(
        followLinks(systemHostFiles(), (folder / "WAVE.ASC").string(), target) == kPlantedLink,
        !c.followed);
    EXPECT_TRUE(fs::is_symlink(folder / "WAVE.ASC"));
  }
}

TEST_F(Saves, APairWhoseNamesAreLinksIntoTwoFoldersIsRefusedAndBothOldFilesStay) {
  // One journal covers one folder: a crash between the two renames would leave the
  // pair mixed, so such a save is refused before its second file is made.
  fs::create_directory(rig.dir / "d");
  fs::create_directory(rig.dir / "w");
  spit(rig.dir / "d" / "wave.dsc", "old dsc");
  spit(rig.dir / "w" / "wave.wav", "old wav");
  fs::create_symlink("d/wave.dsc", rig.dir / "WAVE.DSC");
  fs::create_symlink("w/wave.wav", rig.dir / "WAVE.WAV");
  savePair("WAVE", "new", "AB");
  ASSERT_FALSE(rig.trapped.empty());
  EXPECT_EQ(rig.trapped.front(), 75);
  EXPECT_EQ(slurp(rig.dir / "d" / "wave.dsc"), "old dsc");
  EXPECT_EQ(slurp(rig.dir / "w" / "wave.wav"), "old wav");
  EXPECT_EQ(entries(rig.dir / "d"), (std::set<std::string>{"wave.dsc"}));
  EXPECT_EQ(entries(rig.dir / "w"), (std::set<std::string>{"wave.wav"}));
  // One folder under two spellings is one folder: that pair saves, through its journal.
  fs::remove(rig.dir / "WAVE.WAV");
  spit(rig.dir / "d" / "wave.wav", "old wav");
  fs::create_symlink(rig.dir / "d" / "wave.wav", rig.dir / "WAVE.WAV");
  rig.trapped.clear();
  savePair("WAVE", "new", "AB");
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(slurp(rig.dir / "d" / "wave.dsc"), "new\r\n");
  EXPECT_EQ(slurp(rig.dir / "d" / "wave.wav"), "AB");
}

}  // namespace
}  // namespace fenk::platform
