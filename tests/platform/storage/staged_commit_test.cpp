// SPDX-License-Identifier: GPL-3.0-or-later
// What a crash in the middle of a waveform save leaves, and how the next look at the
// folder deals with it: a journal that stands has its renames finished, so the new
// pair stands whole; a save that never reached its journal leaves the old pair, and
// its hidden files are removed once its process is gone; a journal that would reach
// outside its folder or over an ordinary file is not obeyed. A staged file put under
// a name only while that name is free. And a host that keeps its files beyond the run
// keeps a commit's files before they stand, or refuses them and leaves the old ones.
#include "platform/storage/staged_commit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/errors.h"
#include "platform/storage/host_files.h"
#include "platform/storage/pair_save.h"
#include "support/pass_through_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using test::slurp;
using test::spit;
using test::TestRig;
using Folder = std::map<std::string, std::string>;

// The number of a process that has ended: a child that exits at once.
pid_t goneProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string withPid(std::string name, const std::string& pid) {
  for (std::size_t at; (at = name.find("{dead}")) != std::string::npos;) name.replace(at, 6, pid);
  return name;
}

Folder folderOf(const std::filesystem::path& dir) {
  Folder f;
  for (const auto& name : test::entries(dir)) f[name] = slurp(dir / name);
  return f;
}

TEST(InterruptedCommit, TheNextLookAtTheFolderFinishesOrIgnoresIt) {
  const std::string journal = ".~WAVE.DSC.commit";
  const std::string names = ".~WAVE.DSC.7.0\nWAVE.DSC\n.~WAVE.WAV.7.1\nWAVE.WAV\n";
  struct Case {
    const char* label;
    Folder before;
    Folder after;
  };
  const std::vector<Case> cases = {
      {"killed between the two renames",
       {{"WAVE.DSC", "new dsc"},
        {"WAVE.WAV", "old wav"},
        {".~WAVE.WAV.7.1", "new wav"},
        {journal, names}},
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}},
      {"killed before the first rename",
       {{"WAVE.DSC", "old dsc"},
        {"WAVE.WAV", "old wav"},
        {".~WAVE.DSC.7.0", "new dsc"},
        {".~WAVE.WAV.7.1", "new wav"},
        {journal, names}},
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}},
      {"killed after the renames",
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}, {journal, names}},
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}},
      {"killed while the journal was written: the old pair stays, the litter goes",
       {{"WAVE.DSC", "old dsc"},
        {"WAVE.WAV", "old wav"},
        {".~WAVE.DSC.{dead}.0", "new dsc"},
        {".~WAVE.WAV.{dead}.1", "new wav"},
        {journal + ".{dead}", names.substr(0, 20)}},
       {{"WAVE.DSC", "old dsc"}, {"WAVE.WAV", "old wav"}}},
      {"killed while the samples were written",
       {{"WAVE.DSC", "old dsc"}, {".~WAVE.DSC.{dead}.0", "new dsc"}, {".~WAVE.WAV.{dead}.1", "n"}},
       {{"WAVE.DSC", "old dsc"}}},
      {"a journal reaching outside the folder",
       {{"WAVE.DSC", "old dsc"}, {".~x", "x"}, {journal, ".~x\n../WAVE.DSC\n.~x\nA\n"}},
       {{"WAVE.DSC", "old dsc"}, {".~x", "x"}, {journal, ".~x\n../WAVE.DSC\n.~x\nA\n"}}},
      {"a journal moving an ordinary file",
       {{"WAVE.DSC", "old dsc"}, {"OTHER", "o"}, {journal, "OTHER\nWAVE.DSC\n"}},
       {{"WAVE.DSC", "old dsc"}, {"OTHER", "o"}, {journal, "OTHER\nWAVE.DSC\n"}}},
  };
  const std::string dead = std::to_string(goneProcess());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestRig rig;
    for (const auto& [name, bytes] : c.before) spit(rig.dir / withPid(name, dead), bytes);
    EXPECT_TRUE(rig.io->files.fileExists("wave.dsc"));
    Folder after;
    for (const auto& [name, bytes] : c.after) after[withPid(name, dead)] = bytes;
    EXPECT_EQ(folderOf(rig.dir), after);
    EXPECT_TRUE(rig.trapped.empty());
  }
}

TEST(InterruptedCommit, OnlyTheProgramsOwnNamesOfAProcessThatIsGoneAreRemoved) {
  const std::string dead = std::to_string(goneProcess());
  const std::string live = std::to_string(getpid());
  const std::vector<std::string> removed = {
      ".~WAVE.WAV." + dead + ".0",     ".~noise.wav." + dead + ".17",
      ".~A.B.C." + dead + ".3",        ".~GORVFENK.CFG.commit." + dead,
      ".~X.DSC.commit." + dead + ".0",  // a staged file of the target X.DSC.commit
  };
  const std::vector<std::string> kept = {
      ".~WAVE.WAV." + live + ".0",  // a save of a process that runs
      ".~WAVE.WAV." + dead,
      ".~WAVE.WAV.0" + dead + ".0",
      ".~WAVE.WAV." + dead + ".01",
      ".~WAVE.WAV." + dead + ".x",
      ".~WAVE.WAV." + dead + ".0.bak",
      "~WAVE.WAV." + dead + ".0",
      ".WAVE.WAV." + dead + ".0",
      ".~." + dead + ".0",
      ".~.hidden." + dead + ".0",
      ".~" + dead + ".0",
      ".~WAVE.WAV.-" + dead + ".0",
      ".~WAVE.DSC.commit",
      ".~WAVE.WAV.0.0",
      "WAVE.WAV",
      "notes.txt",
  };
  TestRig rig;
  Folder before;
  for (const auto& name : removed) before[name] = "x";
  for (const auto& name : kept) before[name] = "x";
  for (const auto& [name, bytes] : before) spit(rig.dir / name, bytes);
  // A folder and a link of the right form are not ordinary files: they stay too.
  const std::string folder = ".~D.WAV." + dead + ".0", link = ".~L.WAV." + dead + ".0";
  std::filesystem::create_directory(rig.dir / folder);
  std::filesystem::create_symlink("notes.txt", rig.dir / link);
  EXPECT_TRUE(rig.io->files.fileExists("WAVE.WAV"));
  std::set<std::string> left = test::entries(rig.dir);
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({folder, link});
  EXPECT_EQ(left, expected);
}

TEST(InterruptedCommit, TheFilesOfAJournalThatCannotBeFinishedStay) {
  // The renames of this journal fail (the target is a folder), so its staged files are
  // still the new pair: they stay with it for a later finish.
  const std::string dead = std::to_string(goneProcess());
  TestRig rig;
  const std::string dsc = ".~WAVE.DSC." + dead + ".0", wav = ".~WAVE.WAV." + dead + ".1";
  std::filesystem::create_directory(rig.dir / "WAVE.DSC");
  spit(rig.dir / "WAVE.DSC" / "x", "x");
  spit(rig.dir / dsc, "new dsc");
  spit(rig.dir / wav, "new wav");
  spit(rig.dir / ".~WAVE.DSC.commit", dsc + "\nWAVE.DSC\n" + wav + "\nWAVE.WAV\n");
  rig.io->files.fileExists("WAVE.WAV");
  EXPECT_EQ(test::entries(rig.dir),
            (std::set<std::string>{"WAVE.DSC", dsc, wav, ".~WAVE.DSC.commit"}));
}

TEST(InterruptedCommit, AJournalLeftAfterTheFolderWasSearchedIsFinishedAtTheNameLookedUp) {
  // The channel searches a folder once; a journal another run leaves there later is
  // still found by the look-up of the pair's own name.
  TestRig rig;
  spit(rig.dir / "WAVE.DSC", "old dsc");
  spit(rig.dir / "WAVE.WAV", "old wav");
  EXPECT_TRUE(rig.io->files.fileExists("WAVE.WAV"));  // the folder is searched: nothing to do
  spit(rig.dir / ".~WAVE.DSC.1.0", "new dsc");
  spit(rig.dir / ".~WAVE.WAV.1.1", "new wav");
  spit(rig.dir / ".~WAVE.DSC.commit", ".~WAVE.DSC.1.0\nWAVE.DSC\n.~WAVE.WAV.1.1\nWAVE.WAV\n");
  EXPECT_TRUE(rig.io->files.fileExists("wave.dsc"));
  EXPECT_EQ(folderOf(rig.dir), (Folder{{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}));
}

// The host's file system, with or without hard links, recording the paths it flushed.
class RecordingHost final : public test::PassThroughFiles {
 public:
  explicit RecordingHost(bool hardLinks) : hardLinks_(hardLinks) {}
  int open(const std::string& path, int flags, unsigned mode) override {
    const int fd = host().open(path, flags, mode);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  int fsync(int fd) override {
    flushed.push_back(paths_[fd]);
    return host().fsync(fd);
  }
  int link(const std::string& from, const std::string& to) override {
    return hardLinks_ ? host().link(from, to) : -EPERM;
  }

  std::vector<std::string> flushed;

 private:
  bool hardLinks_;
  std::map<int, std::string> paths_;
};

TEST(CommitUnderFreeName, TheFileTakesOnlyAFreeNameAndTheFolderIsFlushed) {
  for (const bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "with hard links" : "without hard links");
    TestRig rig;
    const std::string dir = rig.dir.string();
    const auto staged = [&](const std::string& target) {
      spit(rig.dir / (".~" + target + ".1.0"), "new");
      return StagedRename{dir + "/.~" + target + ".1.0", dir + "/" + target, dir};
    };
    RecordingHost host(hardLinks);
    const CommitFailure free = commitUnderFreeName(host, staged("out.csv"));
    EXPECT_EQ(free.number, 0);
    EXPECT_EQ(host.flushed, std::vector<std::string>{dir});

    spit(rig.dir / "old.csv", "old");
    std::filesystem::create_symlink("nowhere", rig.dir / "link.csv");
    host.flushed.clear();
    for (const char* taken : {"old.csv", "link.csv"}) {
      const CommitFailure f = commitUnderFreeName(host, staged(taken));
      EXPECT_EQ(f.hostErrno, EEXIST) << taken;
      EXPECT_EQ(f.target, dir + "/" + taken);
    }
    EXPECT_TRUE(host.flushed.empty());
    EXPECT_EQ(folderOf(rig.dir),
              (Folder{{"out.csv", "new"}, {"old.csv", "old"}, {"link.csv", ""}}));
    EXPECT_TRUE(std::filesystem::is_symlink(rig.dir / "link.csv"));
  }
}

// A host that keeps a commit's files elsewhere (the web edition's browser storage):
// it records what it was asked to keep and what the folder held then, and refuses when
// told to.
class KeepingHost final : public test::PassThroughFiles {
 public:
  int keepCommitted(const std::vector<CommittedFile>& files, std::string& reason) override {
    for (const CommittedFile& f : files) {
      asked.push_back(std::filesystem::path(f.as).filename().string() + " <- " + slurp(f.from));
      standing.push_back(slurp(f.as));
    }
    if (refuse) reason = "the browser's storage is full";
    return refuse ? ENOSPC : 0;
  }

  bool refuse = false;
  std::vector<std::string> asked;     // "NAME <- bytes" for every file, in the commit's order
  std::vector<std::string> standing;  // what stood under each name when it was asked
};

TEST(CommitKeptByHost, APairIsKeptWholeBeforeItStandsOrTheOldPairStays) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "kept");
    TestRig rig;
    spit(rig.dir / "WAVE.DSC", "old dsc");
    spit(rig.dir / "WAVE.WAV", "old wav");
    KeepingHost host;
    host.refuse = refuse;
    rig.io->files.useHostFiles(host);
    test::savePair(rig.io->files, "WAVE", "new dsc", "new wav");
    EXPECT_EQ(host.asked,
              (std::vector<std::string>{"WAVE.DSC <- new dsc\r\n", "WAVE.WAV <- new wav"}));
    EXPECT_EQ(host.standing, (std::vector<std::string>{"old dsc", "old wav"}));
    // A refusal is the full disk of any other failing save, and nothing of it is left.
    EXPECT_EQ(rig.trapped, refuse ? std::vector<int>{err::kDiskFull} : std::vector<int>{});
    const Folder old = {{"WAVE.DSC", "old dsc"}, {"WAVE.WAV", "old wav"}};
    const Folder saved = {{"WAVE.DSC", "new dsc\r\n"}, {"WAVE.WAV", "new wav"}};
    EXPECT_EQ(folderOf(rig.dir), refuse ? old : saved);
  }
}

TEST(CommitKeptByHost, AFileUnderAFreeNameThatIsRefusedLeavesTheNameFree) {
  TestRig rig;
  const std::string dir = rig.dir.string();
  spit(rig.dir / ".~out.csv.1.0", "new");
  KeepingHost host;
  host.refuse = true;
  const CommitFailure f =
      commitUnderFreeName(host, {dir + "/.~out.csv.1.0", dir + "/out.csv", dir});
  EXPECT_EQ(f.number, err::kDiskFull);
  EXPECT_EQ(f.reason, "the browser's storage is full");
  EXPECT_EQ(host.asked, std::vector<std::string>{"out.csv <- new"});
  EXPECT_TRUE(folderOf(rig.dir).empty());
}

}  // namespace
}  // namespace fenk::platform
