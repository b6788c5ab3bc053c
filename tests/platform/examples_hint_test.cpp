// SPDX-License-Identifier: GPL-3.0-or-later
// The first run's hint: said only for a folder without a waveform, and only when there
// are examples to point to.
#include "platform/examples_hint.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;

TEST(ExamplesHint, PointsToTheExamplesFromAFolderWithoutAWaveform) {
  test::TestRig rig;  // for its temporary folder
  fs::create_directories("here");
  fs::create_directories("examples");
  const struct {
    const char* file;  // put into "here" before the case ("" for none)
    bool hint;
  } cases[] = {{"", true}, {"NOTES.TXT", true}, {"LONE.WAV", true}, {"sine.dsc", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (*c.file) std::ofstream(fs::path("here") / c.file) << "x";
    const std::string hint = examplesHintFor("here", "examples");
    EXPECT_EQ(hint.empty(), !c.hint);
    if (c.hint) {
      EXPECT_EQ(hint,
                "this folder holds no waveform to load with L; the examples are in examples "
                "(FENK_HOME_FOLDER=~/FENK starts in a folder with a copy of them)");
    }
  }
  EXPECT_EQ(examplesHintFor("examples", "missing"), "");
  EXPECT_EQ(examplesHintFor("examples", ""), "");
}

}  // namespace
}  // namespace fenk::platform
