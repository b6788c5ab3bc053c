// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file: the 44-byte file of the start values, what a file read
// at start-up sets (and what it may not), the port bytes recorded and put back, and
// a save that fails without losing the previous file.
#include "files/config_file.h"

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/storage/host_files.h"
#include "support/faulty_files.h"
#include "support/planted_link.h"
#include "support/test_platform.h"

namespace fenk::files {
namespace {

using test::entries;
using test::slurp;
using test::spit;
using test::TestRig;

// Seven lines in the order port address, graticule, host trigger, full-scale volts, time per
// sample, last buffer index, stop mode. A value that is not negative has a blank where the minus
// sign would stand, and a blank follows each number. With CR LF that makes 7+5+5+5+8+9+5 = 44
// bytes.
const std::string kStartFile = " 888 \r\n 1 \r\n 0 \r\n 1 \r\n .001 \r\n 32766 \r\n 0 \r\n";

TEST(ConfigFile, FirstRunUsesStartValuesAndWritesThe44ByteFile) {
  TestRig rig;
  // The fields set here differ from the start values, so the checks below pass only if the load
  // overwrites them even with no file in the folder.
  rig.s.portBase = 1;
  rig.s.windowSamples = 7;
  rig.s.hostClockSeconds = 9;
  rig.s.current.bufferLast = 4095;
  loadConfiguration(rig.s, *rig.io);
  EXPECT_EQ(rig.s.portBase, 888);
  EXPECT_EQ(rig.s.windowSamples, 500);
  EXPECT_EQ(rig.s.hostClockSeconds, 0);
  EXPECT_EQ(rig.s.graticuleOn, 1);
  EXPECT_EQ(rig.s.current, state::ChannelSettings{});
  EXPECT_EQ(rig.s.ch1Settings, rig.s.current);
  EXPECT_EQ(rig.s.ch2Settings, rig.s.current);
  saveConfiguration(rig.s, *rig.io);
  ASSERT_EQ(kStartFile.size(), 44u);
  EXPECT_EQ(slurp(rig.dir / "GORVFENK.CFG"), kStartFile);
  // A missing file is no error, unlike an empty one, which reports 62 for each of its seven
  // values.
  EXPECT_TRUE(rig.trapped.empty());
}

// One file text and the state expected after loading it. `trapped` holds the failure numbers in
// the order they are reported; `current` is also what both channels must end up with.
struct LoadCase {
  const char* label;
  std::string file;
  std::int16_t portBase;
  std::int16_t graticuleOn;
  std::int16_t hostTrigger;
  state::ChannelSettings current;
  std::vector<int> trapped;
};

// `timeRaw` counts ten-thousandths: .05 in a file is 500 here, and .001 is 10.
state::ChannelSettings settings(std::int16_t volts, std::int64_t timeRaw, std::int16_t last,
                                std::int16_t stop) {
  return {volts, state::Fixed4::fromRaw(timeRaw), last, stop};
}

TEST(ConfigFile, ReadingSetsTheSevenValuesWithinTheirLimits) {
  // The last buffer index is held between 4095 and 32766, so 1000 becomes 4095 and 40000 becomes
  // 32766, while volts and stop mode stop only at the 16-bit limits. An unreadable port line
  // counts as 0, which is no accepted address and so gives 888. Each value missing at the end of
  // the file reports one 62 and keeps its start value: three values present leave four reports.
  const std::vector<LoadCase> cases = {
      {"a saved file",
       " 632 \r\n-1 \r\n-1 \r\n 20 \r\n .05 \r\n 8191 \r\n-1 \r\n",
       632,
       -1,
       -1,
       settings(20, 500, 8191, -1),
       {}},
      {"small buffer is raised",
       " 888 \r\n 1 \r\n 0 \r\n 1 \r\n .001 \r\n 1000 \r\n 0 \r\n",
       888,
       1,
       0,
       settings(1, 10, 4095, 0),
       {}},
      {"time 0 is kept",
       " 888 \r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 32766 \r\n 0 \r\n",
       888,
       1,
       0,
       settings(1, 0, 32766, 0),
       {}},
      {"large buffer is cut to 32766",
       " 956 \r\n 1 \r\n 0 \r\n 1 \r\n 1 \r\n 40000 \r\n 0 \r\n",
       956,
       1,
       0,
       settings(1, 10000, 32766, 0),
       {}},
      {"foreign port address gives 888",
       " 1234 \r\n 1 \r\n 0 \r\n 1 \r\n 1 \r\n 4095 \r\n 0 \r\n",
       888,
       1,
       0,
       settings(1, 10000, 4095, 0),
       {}},
      {"fractions round half to even, huge numbers saturate",
       " 632.4 \r\n 2.5 \r\n-3.5 \r\n 99999 \r\n 1E3 \r\n 9E9 \r\n-1E9 \r\n",
       632,
       2,
       -4,
       settings(32767, 10000000, 32766, -32768),
       {}},
      {"junk reads as 0",
       "abc\r\n\r\nx\r\n-\r\n.\r\n5000\r\nzz\r\n",
       888,
       0,
       0,
       settings(0, 0, 5000, 0),
       {}},
      {"lone LF line ends, no last line end",
       "632\n0\n-1\n5\n.2\n16383\n-1",
       632,
       0,
       -1,
       settings(5, 2000, 16383, -1),
       {}},
      {"file ends after three values",
       " 632 \r\n 0 \r\n-1 \r\n",
       632,
       0,
       -1,
       settings(1, 10, 32766, 0),
       {62, 62, 62, 62}},
      {"empty file", "", 888, 1, 0, settings(1, 10, 32766, 0), {62, 62, 62, 62, 62, 62, 62}},
  };
  // A new rig for each case, so that a value the file does not set shows the start value and not
  // one left by the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestRig rig;
    spit(rig.dir / "GORVFENK.CFG", c.file);
    loadConfiguration(rig.s, *rig.io);
    EXPECT_EQ(rig.s.portBase, c.portBase);
    EXPECT_EQ(rig.s.graticuleOn, c.graticuleOn);
    EXPECT_EQ(rig.s.hostTrigger, c.hostTrigger);
    EXPECT_EQ(rig.s.current.fullScaleVolts, c.current.fullScaleVolts);
    EXPECT_EQ(rig.s.current.timePerSample.raw(), c.current.timePerSample.raw());
    EXPECT_EQ(rig.s.current.bufferLast, c.current.bufferLast);
    EXPECT_EQ(rig.s.current.stopMode, c.current.stopMode);
    // The file holds one group of settings, which the load gives to both channels.
    EXPECT_EQ(rig.s.ch1Settings, rig.s.current);
    EXPECT_EQ(rig.s.ch2Settings, rig.s.current);
    EXPECT_EQ(rig.trapped, c.trapped);
    // Must hold for the files that end early too: a failed read may not leave the channel open.
    EXPECT_FALSE(rig.io->files.isOpen());
  }
}

TEST(ConfigFile, FileIsFoundInAnyCaseAndReplacedUnderItsOwnName) {
  TestRig rig;
  // On a host that tells case apart, a save under the upper-case name would leave two files, which
  // the check of the folder's entries would show.
  spit(rig.dir / "gorvfenk.cfg", " 632 \r\n 0 \r\n 0 \r\n 2 \r\n .1 \r\n 4095 \r\n 0 \r\n");
  loadConfiguration(rig.s, *rig.io);
  EXPECT_EQ(rig.s.portBase, 632);
  rig.s.current.fullScaleVolts = 50;
  saveConfiguration(rig.s, *rig.io);
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"gorvfenk.cfg"}));
  EXPECT_EQ(slurp(rig.dir / "gorvfenk.cfg"),
            " 632 \r\n 0 \r\n 0 \r\n 50 \r\n .1 \r\n 4095 \r\n 0 \r\n");
}

TEST(ConfigFile, RoundTripOfTheActiveChannelsSettings) {
  TestRig first;
  loadConfiguration(first.s, *first.io);
  first.s.activeChannel = 2;
  // Only `current` is changed, not the copies kept for each channel, so the saved settings have to
  // come from it.
  first.s.current = settings(10, 2000, 16383, -1);
  first.s.graticuleOn = 0;
  first.s.hostTrigger = -1;
  first.s.portBase = 956;
  saveConfiguration(first.s, *first.io);
  const std::string bytes = slurp(first.dir / "GORVFENK.CFG");

  // The second rig has a folder of its own, hence the copy of the bytes. The file has no line for
  // the active channel, so this run starts on channel 1 although the first ended on 2.
  TestRig next;
  spit(next.dir / "GORVFENK.CFG", bytes);
  loadConfiguration(next.s, *next.io);
  EXPECT_EQ(next.s.activeChannel, 1);
  EXPECT_EQ(next.s.ch1Settings, settings(10, 2000, 16383, -1));
  EXPECT_EQ(next.s.ch2Settings, settings(10, 2000, 16383, -1));
  EXPECT_EQ(next.s.graticuleOn, 0);
  EXPECT_EQ(next.s.hostTrigger, -1);
  EXPECT_EQ(next.s.portBase, 956);
}

TEST(ConfigFile, PortBytesAreRecordedAtTheFilesAddressAndPutBackAtTheCurrentOne) {
  TestRig rig;
  auto& ports = rig.io->ports;
  // The data byte is at the base address and the control byte two above it. Different bytes at 888
  // and 632 show which address the load read: taking them before the file's address is known would
  // record 0x11 and 0x22.
  ports.portOut(888, 0x11);
  ports.portOut(890, 0x22);
  ports.portOut(632, 0x55);
  ports.portOut(634, 0x0C);
  spit(rig.dir / "GORVFENK.CFG", " 632 \r\n 1 \r\n 0 \r\n 1 \r\n .001 \r\n 32766 \r\n 0 \r\n");
  loadConfiguration(rig.s, *rig.io);
  EXPECT_EQ(rig.s.savedDataPort, 0x55);
  EXPECT_EQ(rig.s.savedControlPort, 0x0C);

  // The address changed during the run: the bytes go to the new port.
  rig.s.portBase = 956;
  // The control address is a field of its own, so the test moves it along with the base: 956 + 2 =
  // 958.
  rig.s.portControl = 958;
  ports.portOut(956, 0xCA);
  ports.portOut(958, 0x02);
  saveConfiguration(rig.s, *rig.io);
  EXPECT_EQ(ports.portIn(956), 0x55);
  EXPECT_EQ(ports.portIn(958), 0x0C);
  EXPECT_EQ(slurp(rig.dir / "GORVFENK.CFG").substr(0, 7), " 956 \r\n");
}

TEST(ConfigFile, FailedSaveKeepsThePreviousFile) {
  struct Case {
    const char* label;
    std::function<void(test::FaultPlan&)> fault;
    // Whether the recorded port bytes are put back despite the failure: they are when writing
    // fails, but not when the file cannot be created.
    bool portRestored;
  };
  // With start values the text is 44 bytes long, so a disk full at byte 43 lacks only the last
  // one.
  const std::vector<Case> cases = {
      {"disk full at byte 0", [](test::FaultPlan& p) { p.diskFullAfterBytes = 0; }, true},
      {"disk full at byte 20", [](test::FaultPlan& p) { p.diskFullAfterBytes = 20; }, true},
      {"disk full at byte 43", [](test::FaultPlan& p) { p.diskFullAfterBytes = 43; }, true},
      {"file cannot be created", [](test::FaultPlan& p) { p.failOpenOf = "GORVFENK"; }, false},
  };
  const std::string old = " 632 \r\n 1 \r\n 0 \r\n 1 \r\n .001 \r\n 32766 \r\n 0 \r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Declared before the rig, so it is destroyed after it: the rig's file channel uses this
    // object until the end.
    test::FaultyFiles faulty{test::FaultPlan{}};
    TestRig rig;
    rig.io->files.useHostFiles(faulty);
    spit(rig.dir / "GORVFENK.CFG", old);
    rig.s.savedDataPort = 0x33;
    rig.s.savedControlPort = 0x04;
    rig.s.portBase = 888;
    c.fault(faulty.plan());
    // The bytes before the save are the expected ones where the ports must stay untouched.
    const int dataBefore = rig.io->ports.portIn(888);
    const int controlBefore = rig.io->ports.portIn(890);
    saveConfiguration(rig.s, *rig.io);
    EXPECT_EQ(rig.s.errorFlag, state::kTrue);
    EXPECT_EQ(rig.trapped.size(), 1u);
    // The old name alone: a failed save may leave no partly written file beside it.
    EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"GORVFENK.CFG"}));
    EXPECT_EQ(slurp(rig.dir / "GORVFENK.CFG"), old);
    EXPECT_EQ(rig.io->ports.portIn(888), c.portRestored ? 0x33 : dataBefore);
    EXPECT_EQ(rig.io->ports.portIn(890), c.portRestored ? 0x04 : controlBefore);
  }
}

TEST(ConfigFile, AQuitDoesNotWriteThroughALinkAnotherUserPlantedInASharedFolder) {
  if (!test::canPlantAsAnotherUser()) GTEST_SKIP() << "only root can plant a link as nobody";
  TestRig rig;
  namespace fs = std::filesystem;
  fs::create_directory(rig.dir / "mine");
  spit(rig.dir / "mine" / "secret", "root's own");
  // Open to all users for writing, with the sticky bit, as a shared temporary folder usually is.
  fs::permissions(rig.dir, fs::perms::all | fs::perms::sticky_bit);
  // Found by the look-up that ignores case.
  ASSERT_TRUE(test::plantLinkAsNobody(rig.dir / "mine" / "secret", rig.dir / "gorvfenk.cfg"));
  // Nothing is loaded first, so the save itself has to come upon the lower-case link.
  saveConfiguration(rig.s, *rig.io);
  EXPECT_EQ(rig.trapped, (std::vector<int>{75}));
  // The link's target keeps its bytes, and below, the folder gains no new name: the save is
  // refused with 75 and does not fall back to another file.
  EXPECT_EQ(slurp(rig.dir / "mine" / "secret"), "root's own");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"gorvfenk.cfg", "mine"}));
}

}  // namespace
}  // namespace fenk::files
