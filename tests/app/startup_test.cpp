// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down: the colour schemes from the command line, the closing
// text, and the graphics failure path.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/config_file.h"
#include "platform/headless/video_headless.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::app {
namespace {

// A video backend whose graphics never open, which sends runProgram down its failure path. The
// remaining overrides do nothing and exist to make the class complete.
class NoDisplay final : public platform::VideoBackend {
 public:
  bool openGraphics() override { return false; }
  void closeGraphics() override {}
  void present(const platform::ScreenModel&) override {}
  void pumpEvents(platform::KeyBuffer&, int) override {}
  bool hasKeyboard() const override { return false; }
};

// Builds a platform around a chosen command line and video backend. The text stream is passed by
// address, so callers declare it before the platform and it outlives it.
std::unique_ptr<platform::Platform> platformWith(std::string commandLine, std::ostream& out,
                                                 std::unique_ptr<platform::VideoBackend> video) {
  test::TestPlatformOptions options;
  options.video = std::move(video);
  options.commandLine = std::move(commandLine);
  options.textOut = &out;
  return test::makeTestPlatform(std::move(options)).io;
}

// Leading blanks are ignored but a trailing one is not: "   m" selects the scheme while "M " does
// not. Case makes no difference.
TEST(Startup, OnlyALoneMSelectsTheMonochromeScheme) {
  struct Case {
    const char* commandLine;
    bool mono;
  } cases[] = {{"m", true},   {"M", true},     {"   m", true}, {"M ", false},
               {"/M", false}, {"MONO", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    std::ostringstream out;
    auto io = platformWith(c.commandLine, out, platform::makeHeadlessVideo());
    state::ScopeState s;
    chooseColours(s, *io);
    // The order here must match the expected list below: without the M, normal is 7, key 15,
    // accent 14, alert 12, label 10, grid 2 and frame 3.
    std::array<int, 7> roles = {
        s.colours.normalColour, s.colours.keyColour,  s.colours.accentColour, s.colours.alertColour,
        s.colours.labelColour,  s.colours.gridColour, s.colours.frameColour};
    std::array<int, 7> expected = c.mono ? std::array<int, 7>{7, 7, 7, 7, 7, 7, 7}
                                         : std::array<int, 7>{7, 15, 14, 12, 10, 2, 3};
    EXPECT_EQ(roles, expected);
  }
}

TEST(Startup, QuitEndsWithTheClosingTextOnTheTextScreen) {
  test::TestRig rig;
  // The key is queued before the run because the rig's keyboard throws when it is asked for a key
  // and has none.
  rig.keys({"q"});
  EXPECT_EQ(runProgram(rig.s, *rig.io), 0);
  EXPECT_EQ(rig.textOut.str(), "FENK terminated correctly.\n");
  EXPECT_FALSE(rig.screen().inGraphicsMode());
}

TEST(Startup, WithoutGraphicsOnlyTheFailureMessageAppearsNoFileIsWrittenAndTheStatusIs1) {
  test::TestRig rig;  // for its temporary directory
  std::ostringstream out;
  auto io = platformWith("", out, std::make_unique<NoDisplay>());
  state::ScopeState s;
  EXPECT_EQ(runProgram(s, *io), 1);
  // The whole output is compared, so the closing text of a normal end must not follow the failure
  // message.
  EXPECT_EQ(out.str(), "Cannot initialise EGA/EGA Emulation graphics.\n");
  EXPECT_TRUE(std::filesystem::is_empty(rig.dir));
}

// The settings kept in the middle of a run are the file Q writes, and the run goes on
// as it was: errorFlag unchanged, the port registers left alone, nothing on the screen.
TEST(Startup, SettingsKeptMidRunAreTheFileQWritesAndLeaveTheRunAsItWas) {
  test::TestRig rig;
  files::loadConfiguration(rig.s, *rig.io);
  rig.s.graticuleOn = state::kFalse;
  rig.s.current.bufferLast = 4095;
  files::saveConfiguration(rig.s, *rig.io);
  const std::string written = test::slurp(rig.dir / "GORVFENK.CFG");
  std::filesystem::remove(rig.dir / "GORVFENK.CFG");
  rig.s.errorFlag = state::kTrue;
  rig.s.savedDataPort = 0x5A;
  rig.io->ports.portOut(rig.s.portBase, 0x11);
  EXPECT_TRUE(keepSettingsNow(rig.s, *rig.io));
  EXPECT_EQ(test::slurp(rig.dir / "GORVFENK.CFG"), written);
  EXPECT_NE(written.find(" 4095 "), std::string::npos);
  EXPECT_EQ(rig.s.errorFlag, state::kTrue);
  EXPECT_EQ(rig.io->ports.portIn(rig.s.portBase), 0x11);
  EXPECT_EQ(rig.rowText(43).find_first_not_of(' '), std::string::npos);
}

// While a file is open its operation is still under way (a save polling for ESC, say):
// nothing is written, and the open file stays the program's. A file that cannot be
// written is no message and keeps the old one.
TEST(Startup, SettingsAreNotKeptWhileAFileIsOpenAndAFailureIsSilent) {
  test::TestRig rig;
  files::loadConfiguration(rig.s, *rig.io);
  test::spit(rig.dir / "GORVFENK.CFG", "old");
  rig.io->files.openFile("DATA.ASC", platform::FileMode::Output);
  EXPECT_FALSE(keepSettingsNow(rig.s, *rig.io));
  EXPECT_TRUE(rig.io->files.isOpen());
  rig.io->files.writeTextLine("kept");
  rig.io->files.closeFiles();
  EXPECT_EQ(test::slurp(rig.dir / "DATA.ASC"), "kept\r\n");
  EXPECT_EQ(test::slurp(rig.dir / "GORVFENK.CFG"), "old");

  test::FaultPlan plan;
  plan.diskFullAfterBytes = 0;
  test::FaultyFiles faulty(plan);
  rig.io->files.useHostFiles(faulty);
  EXPECT_FALSE(keepSettingsNow(rig.s, *rig.io));
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
  EXPECT_EQ(test::slurp(rig.dir / "GORVFENK.CFG"), "old");
  EXPECT_EQ(rig.rowText(43).find_first_not_of(' '), std::string::npos);
  EXPECT_TRUE(rig.sound->events.empty());
}

}  // namespace
}  // namespace fenk::app
