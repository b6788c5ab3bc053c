// SPDX-License-Identifier: GPL-3.0-or-later
// The work folder: made when missing, entered, and given whole copies of the examples,
// completed by the next start when a start was cut short, never over a file the user
// has.
#include "platform/storage/work_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/faulty_files.h"
#include "support/test_files.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::slurp;
using test::spit;

struct WorkFolder : ::testing::Test {
  WorkFolder() : root(test::freshFolder("work-folder")), oldDir(fs::current_path()) {
    fs::create_directories(root / "examples");
    for (const auto& [name, bytes] : examples) spit(root / "examples" / name, bytes);
  }
  ~WorkFolder() override {
    fs::current_path(oldDir);
    fs::remove_all(root);
  }
  // Enters `folder` through `host`; the error, empty when it worked.
  std::string enter(const fs::path& folder, HostFiles& host = systemHostFiles()) {
    std::string error;
    if (!enterWorkFolder(folder.string(), error, host, (root / "examples").string()))
      return error.empty() ? "?" : error;
    return {};
  }

  const std::map<std::string, std::string> examples = {
      {"DEMO.DSC", "demo\r\n"}, {"DEMO.WAV", std::string(4098, 'w')}, {"SINE.WAV", "sine"}};
  fs::path root;
  fs::path oldDir;
};

TEST_F(WorkFolder, AMissingFolderIsMadeEnteredAndGivenEveryExample) {
  const fs::path folder = root / "home" / "FENK";
  EXPECT_EQ(enter(folder), "");
  EXPECT_EQ(fs::current_path(), folder);
  EXPECT_EQ(entries(folder), (std::set<std::string>{"DEMO.DSC", "DEMO.WAV", "SINE.WAV"}));
  for (const auto& [name, bytes] : examples) EXPECT_EQ(slurp(folder / name), bytes) << name;
}

// A start cut short (here by a full disk) leaves each example whole or not there, and
// the next start copies what is missing.
TEST_F(WorkFolder, AStartCutShortLeavesNoPartOfAnExampleAndTheNextCompletesTheCopy) {
  const fs::path folder = root / "FENK";
  test::FaultPlan plan;
  plan.diskFullAfterBytes = 4100;  // DEMO.DSC and not all of DEMO.WAV
  test::FaultyFiles full(plan);
  testing::internal::CaptureStderr();
  EXPECT_EQ(enter(folder, full), "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("fenk: cannot copy the example "), std::string::npos) << said;
  EXPECT_NE(said.find("DEMO.WAV"), std::string::npos) << said;
  for (const std::string& name : entries(folder)) {
    if (name.front() == '.') continue;  // the mark of the unfinished copy
    ASSERT_TRUE(examples.count(name)) << "left behind: " << name;
    EXPECT_EQ(slurp(folder / name), examples.at(name)) << name;
  }
  EXPECT_FALSE(entries(folder).count("DEMO.WAV"));

  fs::current_path(oldDir);
  EXPECT_EQ(enter(folder), "");
  EXPECT_EQ(entries(folder), (std::set<std::string>{"DEMO.DSC", "DEMO.WAV", "SINE.WAV"}));
  for (const auto& [name, bytes] : examples) EXPECT_EQ(slurp(folder / name), bytes) << name;
}

TEST_F(WorkFolder, AFileTheUserHasIsNeverReplacedInAnyCase) {
  const fs::path folder = root / "FENK";
  test::FaultPlan plan;
  plan.failOpenOf = "DEMO.";  // the demo pair is not copied
  test::FaultyFiles refusing(plan);
  testing::internal::CaptureStderr();
  EXPECT_EQ(enter(folder, refusing), "");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(folder / "SINE.WAV"), "sine");
  spit(folder / "demo.wav", "mine");
  spit(folder / "SINE.WAV", "also mine");
  fs::current_path(oldDir);
  EXPECT_EQ(enter(folder), "");
  EXPECT_EQ(entries(folder), (std::set<std::string>{"DEMO.DSC", "demo.wav", "SINE.WAV"}));
  EXPECT_EQ(slurp(folder / "demo.wav"), "mine");
  EXPECT_EQ(slurp(folder / "SINE.WAV"), "also mine");
}

// A folder that holds the user's files, or whose copy finished, gets nothing: an example
// the user deleted stays gone. An empty one, as `mkdir ~/FENK` leaves it, gets them all.
TEST_F(WorkFolder, AFinishedCopyOrAFolderOfTheUsersOwnGetsNothing) {
  const fs::path mine = root / "mine";
  fs::create_directories(mine);
  spit(mine / "notes", "mine");
  EXPECT_EQ(enter(mine), "");
  EXPECT_EQ(entries(mine), (std::set<std::string>{"notes"}));
  const fs::path empty = root / "empty";
  fs::create_directories(empty);
  EXPECT_EQ(enter(empty), "");
  EXPECT_EQ(entries(empty), (std::set<std::string>{"DEMO.DSC", "DEMO.WAV", "SINE.WAV"}));
  const fs::path folder = root / "FENK";
  EXPECT_EQ(enter(folder), "");
  fs::remove(folder / "SINE.WAV");
  EXPECT_EQ(enter(folder), "");
  EXPECT_EQ(entries(folder), (std::set<std::string>{"DEMO.DSC", "DEMO.WAV"}));
}

TEST_F(WorkFolder, AFolderThatCannotBeMadeOrIsAFileIsRefusedWithItsReason) {
  test::FaultPlan plan;
  plan.failMakeFolderOf = "denied";
  test::FaultyFiles refusing(plan);
  const fs::path denied = root / "denied";
  EXPECT_EQ(enter(denied, refusing),
            "cannot make the folder " + denied.string() + " (FENK_HOME_FOLDER): Permission denied");
  spit(root / "plain", "a file");
  EXPECT_EQ(enter(root / "plain"), "cannot make the folder " + (root / "plain").string() +
                                       " (FENK_HOME_FOLDER): File exists");
  EXPECT_EQ(fs::current_path(), oldDir);
}

}  // namespace
}  // namespace fenk::platform
