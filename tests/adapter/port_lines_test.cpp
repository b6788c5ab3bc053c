// SPDX-License-Identifier: GPL-3.0-or-later
// The line operations against the simulated port and its log: the exact reads and
// writes of each operation from the idle state and from other register values, the
// status bit test, and the waits of the STOP-mode and host-clock pulses.
#include "adapter/port_lines.h"

#include <gtest/gtest.h>

#include "adapter/adapter_rig.h"
#include "app/command_loop.h"

namespace fenk::adapter {
namespace {

using Op = void (*)(state::ScopeState&, platform::Platform&);

// One row of the table: the two registers as they stand before the operation, the exact log it
// must write, and the registers it must leave. Operations read a register before each write of it,
// so the log shows which bits were kept as well as which were changed.
struct LineCase {
  const char* name;
  Op op;
  int data;  // register values before the operation
  int control;
  std::vector<std::string> log;
  int dataAfter;
  int controlAfter;
};

// For example pulseAutofeedThenD6 with control 0x0F and data 0xE5: bit 1 of control goes low
// (0x0D) and high again (0x0F), then bit 6 of data is set, which it already was (0xE5), and
// cleared (0xA5). Starting values with the other bits set prove that an operation changes its own
// bits alone.
TEST(PortLines, EachOperationReadsAndWritesExactlyItsLines) {
  const LineCase cases[] = {
      {"setIdleLines from anything",
       setIdleLines,
       0x35,
       0xFD,
       {"out 0x37A 0x02", "out 0x378 0xCA"},
       0xCA,
       0x02},
      {"raiseD1LowerD6D7 from idle",
       raiseD1LowerD6D7,
       0xCA,
       0x02,
       {"in 0x378 0xCA", "out 0x378 0xCA", "in 0x378 0xCA", "out 0x378 0x0A"},
       0x0A,
       0x02},
      {"raiseD1LowerD6D7 from 0x01",
       raiseD1LowerD6D7,
       0x01,
       0x02,
       {"in 0x378 0x01", "out 0x378 0x03", "in 0x378 0x03", "out 0x378 0x03"},
       0x03,
       0x02},
      {"pulseAutofeedThenD6 after the cycle start",
       pulseAutofeedThenD6,
       0x0A,
       0x02,
       {"in 0x37A 0x02", "out 0x37A 0x00", "in 0x37A 0x00", "out 0x37A 0x02", "in 0x378 0x0A",
        "out 0x378 0x4A", "in 0x378 0x4A", "out 0x378 0x0A"},
       0x0A,
       0x02},
      {"pulseAutofeedThenD6 keeps the other bits",
       pulseAutofeedThenD6,
       0xE5,
       0x0F,
       {"in 0x37A 0x0F", "out 0x37A 0x0D", "in 0x37A 0x0D", "out 0x37A 0x0F", "in 0x378 0xE5",
        "out 0x378 0xE5", "in 0x378 0xE5", "out 0x378 0xA5"},
       0xA5,
       0x0F},
      {"pulseD3ThenD5 from idle",
       pulseD3ThenD5,
       0xCA,
       0x02,
       {"in 0x378 0xCA", "out 0x378 0xC2", "in 0x378 0xC2", "out 0x378 0xCA", "in 0x378 0xCA",
        "out 0x378 0xCA", "in 0x378 0xCA", "out 0x378 0xEA"},
       0xEA,
       0x02},
      {"pulseD3ThenD5 from 0xFF",
       pulseD3ThenD5,
       0xFF,
       0x00,
       {"in 0x378 0xFF", "out 0x378 0xF7", "in 0x378 0xF7", "out 0x378 0xFF", "in 0x378 0xFF",
        "out 0x378 0xDF", "in 0x378 0xDF", "out 0x378 0xFF"},
       0xFF,
       0x00},
      {"lowerD1RaiseD7 from idle",
       lowerD1RaiseD7,
       0xCA,
       0x02,
       {"in 0x378 0xCA", "out 0x378 0xC8", "in 0x378 0xC8", "out 0x378 0xC8"},
       0xC8,
       0x02},
      {"lowerD1RaiseD7 from 0x00",
       lowerD1RaiseD7,
       0x00,
       0x02,
       {"in 0x378 0x00", "out 0x378 0x00", "in 0x378 0x00", "out 0x378 0x80"},
       0x80,
       0x02},
      {"pulseD2ThenWait from idle",
       pulseD2ThenWait,
       0xCA,
       0x02,
       {"in 0x378 0xCA", "out 0x378 0xCA", "in 0x378 0xCA", "out 0x378 0xCE"},
       0xCE,
       0x02},
      {"pulseD2ThenWait from 0xFF",
       pulseD2ThenWait,
       0xFF,
       0x02,
       {"in 0x378 0xFF", "out 0x378 0xFB", "in 0x378 0xFB", "out 0x378 0xFF"},
       0xFF,
       0x02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AdapterRig rig;
    // With one second set, pulseD2ThenWait has a wait to make; it runs on the rig's stepped clock,
    // and its expected rows show that the wait adds no port traffic.
    rig.s.hostClockSeconds = 1;
    rig.io->ports.portOut(0x37A, c.control);
    rig.io->ports.portOut(0x378, c.data);
    // Drops the log lines of the two set-up writes, so that the next call returns the operation's
    // lines alone.
    rig.log();
    c.op(rig.s, *rig.io);
    // The log is compared before the registers are read back, because port reads are logged too.
    EXPECT_EQ(rig.log(), c.log);
    EXPECT_EQ(rig.io->ports.portIn(0x378), c.dataAfter);
    EXPECT_EQ(rig.io->ports.portIn(0x37A), c.controlAfter);
  }
}

TEST(PortLines, FollowPortBaseAndItsRegisters) {
  test::AdapterRig rig;
  // All three registers are set by hand, since the rig's constructor has already derived status
  // and control from the earlier base. 956, 957 and 958 are 0x3BC, 0x3BD and 0x3BE in the log
  // below.
  rig.s.portBase = 956;
  rig.s.portStatus = 957;
  rig.s.portControl = 958;
  rig.log();
  setIdleLines(rig.s, *rig.io);
  readStatusLine(rig.s, *rig.io);
  lowerD1RaiseD7(rig.s, *rig.io);
  EXPECT_EQ(rig.log(), (std::vector<std::string>{"out 0x3BE 0x02", "out 0x3BC 0xCA",
                                                 "in 0x3BD 0x77", "in 0x3BC 0xCA", "out 0x3BC 0xC8",
                                                 "in 0x3BC 0xC8", "out 0x3BC 0xC8"}));
  // The idle state would have left 0xCA here, so 0x00 shows that no write went to the old base.
  EXPECT_EQ(rig.io->ports.portIn(0x378), 0x00) << "LPT1 is not touched";
}

TEST(PortLines, CommandLoopIdlesTheCurrentPortBeforeEveryKey) {
  test::AdapterRig rig;
  rig.log();
  // T and an unbound key touch no port; A moves to LPT2, which the next key's
  // iteration idles, leaving LPT1 as it was.
  rig.keys({"t", "a", "x", "Q"});
  app::commandLoop(rig.s, *rig.io);
  const std::vector<std::string> lpt1 = {"out 0x37A 0x02", "out 0x378 0xCA"};
  const std::vector<std::string> lpt2 = {"out 0x27A 0x02", "out 0x278 0xCA"};
  std::vector<std::string> expected;
  // Four keys make four passes, each idling the port before its key is read: LPT1 for "t" and "a",
  // then LPT2 for "x" and "Q", because "a" has changed the base by then.
  for (const auto* idle : {&lpt1, &lpt1, &lpt2, &lpt2})
    expected.insert(expected.end(), idle->begin(), idle->end());
  EXPECT_EQ(rig.log(), expected);
}

TEST(PortLines, StatusLineIsBit3Alone) {
  test::AdapterRig rig;
  rig.s.portStatus = 0x1001;  // a plain register that holds any byte
  // 0xF7 has all bits but bit 3 set and must still read false, while 0x08 has that bit alone and
  // must read true. 0x77 is the byte the simulated port gives in the test of the other port base.
  const std::pair<int, state::Flag> cases[] = {{0x08, state::kTrue},  {0xFF, state::kTrue},
                                               {0x7F, state::kTrue},  {0xF7, state::kFalse},
                                               {0x00, state::kFalse}, {0x77, state::kFalse}};
  for (auto [status, flag] : cases) {
    rig.io->ports.portOut(0x1001, status);
    EXPECT_EQ(readStatusLine(rig.s, *rig.io), flag) << std::hex << status;
  }
}

TEST(PortLines, D3IsHeldLowForOneSecondOnlyInStopMode) {
  {
    test::AdapterRig rig;
    pulseD3ThenD5(rig.s, *rig.io);
    EXPECT_EQ(rig.time->ms, 0);
  }
  {
    test::AdapterRig rig;
    rig.s.current.stopMode = state::kTrue;
    // Puts D3 high first, so that the pulse has an edge: 0xCA without 0x08 is 0xC2. In the log,
    // entry 0 is the read and entry 1 that write.
    setIdleLines(rig.s, *rig.io);
    rig.log();
    pulseD3ThenD5(rig.s, *rig.io);
    EXPECT_EQ(rig.time->ms, 1000);
    // The hold sits between D3 going low and going high again.
    EXPECT_EQ(rig.log()[1], "out 0x378 0xC2");
  }
  {
    test::AdapterRig rig;
    rig.s.current.stopMode = state::kTrue;
    // The stepped clock goes to the nearer of the wait's end and the next timed key, here 300
    // instead of 1000.
    rig.keyAt(300, "k");
    pulseD3ThenD5(rig.s, *rig.io);
    EXPECT_EQ(rig.time->ms, 300);
    EXPECT_EQ(rig.io->keys.readKey(), "k") << "the key that ended the hold stays unread";
  }
}

TEST(PortLines, HostClockWaitLastsItsSecondsUnlessAKeyComes) {
  test::AdapterRig rig;
  rig.s.hostClockSeconds = 3;
  pulseD2ThenWait(rig.s, *rig.io);
  EXPECT_EQ(rig.time->ms, 3000);
  // Key times are absolute on the rig's clock, which already stands at 3000. The second wait would
  // run to 6000, and the key cuts it short after 1200 ms.
  rig.keyAt(4200, "x");
  pulseD2ThenWait(rig.s, *rig.io);
  EXPECT_EQ(rig.time->ms, 4200);
  EXPECT_EQ(rig.io->keys.readKey(), "x");
}

}  // namespace
}  // namespace fenk::adapter
