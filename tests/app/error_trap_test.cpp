// SPDX-License-Identifier: GPL-3.0-or-later
// The error trap: texts, the report-wait-clear order and the flag; the start-up
// trap's silence.
#include "app/error_trap.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_platform.h"

namespace fenk::app {
namespace {

using test::TestRig;

TEST(ErrorTrap, TextsFollowTheTable) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {{7, "Out of memory"},
               {24, "Printer fault"},
               {25, "Printer fault"},
               {27, "Out of paper"},
               {52, "Bad file name"},
               {53, ".WAV file not found"},
               {54, "Bad file mode"},
               {57, "Device I/O error"},
               {61, "Disk full"},
               {64, "Bad file name"},
               {70, "Disk is write protected"},
               {71, "Disk not ready"},
               {72, "Disk media error"},
               {75, "Path/File access error"},
               {76, "Path not found"},
               {62, "# 62"},
               {5, "# 5"},
               {-3, "#-3"},
               {0, "# 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(errorText(c.number), c.text);
  }
}

TEST(ErrorTrap, ReportsWaitsForAKeyClearsTheLineAndSetsTheFlag) {
  TestRig rig;
  installErrorTrap(rig.s, *rig.io);
  rig.keys({"x", "y"});
  rig.io->trap.fail(62);
  EXPECT_EQ(rig.s.errorFlag, state::kTrue);
  EXPECT_EQ(rig.s.lastError, 62);
  EXPECT_EQ(rig.sound->events, std::vector<std::string>{"beep"});
  EXPECT_EQ(rig.rowText(43), "");
  EXPECT_EQ(rig.io->keys.readKey(), "y");  // exactly one key consumed
}

TEST(ErrorTrap, MessageIsOnTheLineDuringTheWait) {
  TestRig rig;
  installErrorTrap(rig.s, *rig.io);
  // No key queued: the rig's keyboard throws from inside the trap's wait, after the
  // message was shown. 49 characters start at column 16.
  EXPECT_THROW(rig.io->trap.fail(70), test::KeysExhausted);
  EXPECT_EQ(rig.rowText(43),
            std::string(15, ' ') + "ERROR - Disk is write protected. Press any key...");
}

TEST(ErrorTrap, StartupTrapIsSilent) {
  TestRig rig;
  std::ostringstream lines;
  rig.io->trap.setReportStream(&lines);
  installStartupTrap(rig.s, *rig.io);
  rig.s.lastError = 9;
  rig.io->trap.fail(25, {"printing to", "LPT1 (x)", 0, "why"});
  EXPECT_EQ(rig.s.errorFlag, state::kTrue);
  EXPECT_EQ(rig.s.lastError, 9);
  EXPECT_TRUE(rig.sound->events.empty());
  EXPECT_EQ(rig.rowText(43), "");
  EXPECT_EQ(lines.str(), "");  // nor a line on standard error
}

TEST(ErrorTrap, AFailureWhileReportingIsDroppedNotRepeated) {
  TestRig rig;
  std::ostringstream lines;
  rig.io->trap.setReportStream(&lines);
  installErrorTrap(rig.s, *rig.io);
  rig.io->screen.setTextGrid(25);  // row 43 does not exist: the report's own cursor moves fail
  rig.keys({"k"});
  rig.io->trap.fail(53, {"deleting", "X.WAV", 0, "no such file"});
  EXPECT_EQ(rig.s.errorFlag, state::kTrue);
  EXPECT_EQ(rig.sound->events.size(), 1u);
  EXPECT_FALSE(rig.io->keys.keyWaiting());
  // The failure reported has its line; the dropped ones have none.
  EXPECT_EQ(lines.str(), "fenk: deleting X.WAV: no such file\n");
}

}  // namespace
}  // namespace fenk::app
