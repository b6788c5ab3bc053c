// SPDX-License-Identifier: GPL-3.0-or-later
// FENK_HOME_FOLDER, run through a copy of the fenk binary in a tree laid out as an
// installation (bin/fenk beside share/fenk/examples): the folder is made on the first
// start with the examples copied in, a later start leaves it as it is, the run keeps
// all its files there, and a folder that cannot be made stops the run at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "e2e/run_folder.h"

namespace {

namespace fs = std::filesystem;
using fenk::test::slurp;

class WorkFolderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fenk::test::freshRunFolder("fenk-work-folder");
    fs::create_directories(top_ / "prefix" / "bin");
    fs::copy_file(FENK_BINARY, top_ / "prefix" / "bin" / "fenk");
    examples_ = top_ / "prefix" / "share" / "fenk" / "examples";
    fs::create_directories(examples_);
    std::ofstream(examples_ / "SINE.DSC", std::ios::binary) << "a sine\r\n";
    std::ofstream(examples_ / "SINE.WAV", std::ios::binary) << std::string(4096, '\x80');
    fs::create_directories(top_ / "home");
    fs::create_directories(top_ / "start");
    std::ofstream(top_ / "k") << "<shot s.png>Q";
  }
  void TearDown() override { fs::remove_all(top_); }

  // Runs the installed copy from the folder `start`, with HOME and FENK_HOME_FOLDER set
  // (each left out when `home` is false or `homeFolder` empty), and `args` on its
  // command line.
  int run(const std::string& homeFolder, bool home = true, std::vector<std::string> args = {}) {
    fenk::test::Launch launch;
    launch.program = (top_ / "prefix" / "bin" / "fenk").string();
    launch.args = std::move(args);
    std::vector<std::string> set = {"FENK_VIDEO=headless", "FENK_KEYS=" + (top_ / "k").string(),
                                    "FENK_KEYS_TIMEOUT=5"};
    std::vector<std::string> unset;
    if (homeFolder.empty()) unset.push_back("FENK_HOME_FOLDER");
    if (!homeFolder.empty()) set.push_back("FENK_HOME_FOLDER=" + homeFolder);
    if (home) set.push_back("HOME=" + (top_ / "home").string());
    if (!home) unset.push_back("HOME");
    launch.env = fenk::test::environmentWith(set, unset);
    launch.dir = top_ / "start";
    launch.outFile = top_ / "out.txt";
    launch.errFile = top_ / "err.txt";
    return fenk::test::runProgram(launch).status;
  }
  std::string err() const { return slurp(top_ / "err.txt"); }

  fs::path top_, examples_;
};

TEST_F(WorkFolderRun, FirstStartMakesTheFolderWithTheExamplesAndTheRunKeepsItsFilesThere) {
  ASSERT_EQ(run("~/FENK"), 0) << err();
  const fs::path folder = top_ / "home" / "FENK";
  EXPECT_EQ(slurp(top_ / "out.txt"), "FENK terminated correctly.\n");
  EXPECT_EQ(err(), "");
  for (const char* name : {"SINE.DSC", "SINE.WAV"})
    EXPECT_EQ(slurp(folder / name), slurp(examples_ / name)) << name;
  EXPECT_TRUE(fs::exists(folder / "GORVFENK.CFG"));
  EXPECT_TRUE(fs::exists(folder / "s.png"));
  EXPECT_TRUE(fs::is_empty(top_ / "start")) << "the run wrote into the folder it started in";

  // A later start finds the folder and copies nothing: what the user deleted stays gone.
  fs::remove(folder / "SINE.WAV");
  ASSERT_EQ(run("~/FENK"), 0) << err();
  EXPECT_FALSE(fs::exists(folder / "SINE.WAV"));
}

TEST_F(WorkFolderRun, AFolderThatExistsGetsNoExamplesAndAMissingExamplesFolderIsNoFault) {
  fs::create_directories(top_ / "home" / "mine");
  std::ofstream(top_ / "home" / "mine" / "notes") << "the user's";
  ASSERT_EQ(run((top_ / "home" / "mine").string()), 0) << err();
  EXPECT_FALSE(fs::exists(top_ / "home" / "mine" / "SINE.DSC"));
  EXPECT_TRUE(fs::exists(top_ / "home" / "mine" / "GORVFENK.CFG"));

  fs::remove_all(examples_);
  ASSERT_EQ(run("~/deep/er/FENK"), 0) << err();
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(fs::exists(top_ / "home" / "deep" / "er" / "FENK" / "GORVFENK.CFG"));
}

TEST_F(WorkFolderRun, AFolderThatCannotBeMadeStopsTheRunWithOneLine) {
  std::ofstream(top_ / "home" / "plain") << "a file, not a folder";
  EXPECT_EQ(run("~/plain/FENK"), 2);
  const std::string e = err();
  EXPECT_EQ(e.rfind("fenk: cannot make the folder ", 0), 0u) << e;
  EXPECT_NE(e.find("plain/FENK (FENK_HOME_FOLDER)"), std::string::npos) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  EXPECT_EQ(slurp(top_ / "out.txt"), "");
}

// Settings that name no folder the host can have, or a home folder that is not there,
// stop the run with one line naming the setting that was used, and make nothing.
TEST_F(WorkFolderRun, AFolderNoHostCanHaveOrAMissingHomeStopsTheRunAndMakesNothing) {
  std::string deep;
  while (deep.size() < 4214) deep += "/a";
  const struct {
    const char* label;
    std::string folder;
    bool home;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"a path of 4214 bytes",
       (top_ / "home").string() + deep,
       true,
       {},
       "is longer than 4095 bytes"},
      {"a part of 256 bytes",
       (top_ / "home" / std::string(256, 'b')).string(),
       true,
       {},
       "a part of it is longer than 255 bytes"},
      {"another user's home", "~alice/FENK", true, {}, "FENK_HOME_FOLDER: \"~alice/FENK\""},
      {"--desktop without HOME", "", false, {"--desktop"}, "fenk: --desktop: \"~/FENK\""},
      {"FENK_HOME_FOLDER without HOME", "~/FENK", false, {}, "fenk: FENK_HOME_FOLDER: \"~/FENK\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(run(c.folder, c.home, c.args), 2);
    const std::string e = err();
    EXPECT_NE(e.find(c.said), std::string::npos) << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_TRUE(fs::is_empty(top_ / "home"));
    EXPECT_TRUE(fs::is_empty(top_ / "start"));
  }
}

// An empty folder, as `mkdir ~/FENK` leaves it, is given the examples; a hidden folder
// that a first start killed before its rename left beside it is removed.
TEST_F(WorkFolderRun, AnEmptyFolderIsGivenTheExamplesAndAKilledFirstStartLeavesNothing) {
  fs::create_directories(top_ / "home" / "FENK");
  const pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ::waitpid(gone, nullptr, 0);
  const fs::path staged = top_ / "home" / (".~NEW." + std::to_string(gone) + ".123456789");
  fs::create_directories(staged);
  std::ofstream(staged / ".~examples.unfinished");
  ASSERT_EQ(run("", true, {"--desktop"}), 0) << err();
  EXPECT_TRUE(fs::exists(top_ / "home" / "FENK" / "SINE.DSC"));
  ASSERT_EQ(run("~/NEW"), 0) << err();
  EXPECT_TRUE(fs::exists(top_ / "home" / "NEW" / "SINE.WAV"));
  EXPECT_FALSE(fs::exists(staged));
}

}  // namespace
