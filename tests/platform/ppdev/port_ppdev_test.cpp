// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev backend against a stand-in for the device's system calls: the calls made
// on opening, on each claim and release, per register access and at the end, the
// claim's tries, the FENK_PORT forms that map the three bases to devices, and the
// failures that stop the program.
#include "platform/ppdev/port_ppdev.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/ports/port_bus.h"
#include "platform/ports/port_sim.h"
#include "platform/ppdev/fake_ppdev.h"
#include "platform/ppdev/port_devices_ppdev.h"
#include "platform/screen/screen_model.h"
#include "support/program_run.h"

namespace fenk::platform {
namespace {

using Calls = std::vector<std::string>;

// The bus over the ppdev backend on the fake, as main builds it.
struct PpdevBus {
  FakePpdev fake;
  PpdevDevices devices{fake, "/nonexistent-root"};
  ScreenModel screen;
  PortBus bus{screen, nullptr, &devices};
  std::string error;
};

TEST(PpdevPort, ClaimsSetsOutputMapsRegistersAndReleases) {
  PpdevBus b;
  {
    PortBus& bus = b.bus;
    ASSERT_TRUE(bus.configure("/dev/parport0", "", b.error)) << b.error;
    // Opened once, claimed for a trial and released until its base is current.
    EXPECT_EQ(b.fake.calls,
              (Calls{"open /dev/parport0", "3 PPCLAIM", "3 PPDATADIR 0", "3 PPRELEASE"}));
    b.fake.calls.clear();
    bus.portOut(0x37A, 0x02);
    bus.portOut(0x378, 0xCA);
    EXPECT_EQ(bus.portIn(0x379), 0x7F);
    EXPECT_EQ(bus.portIn(0x378), 0xCA);
    bus.portOut(0x379, 0x00);  // the status lines are inputs
    EXPECT_EQ(bus.portIn(0x27A), 0x02) << "one device serves all three bases";
    EXPECT_EQ(b.fake.calls,
              (Calls{"3 PPCLAIM", "3 PPDATADIR 0", "3 PPWCONTROL 0x02", "3 PPWDATA 0xCA",
                     "3 PPRSTATUS 0x7F", "3 PPRDATA 0xCA", "3 PPRCONTROL 0x02"}));
    b.fake.calls.clear();
    ASSERT_TRUE(bus.configure("sim", "", b.error));
  }
  EXPECT_EQ(b.fake.calls, (Calls{"3 PPRELEASE", "close 3"}));
}

TEST(PpdevPort, DirectionBitGoesThroughDataDirAndIsSetAgainAfterAClaim) {
  PpdevBus b;
  ASSERT_TRUE(b.bus.configure("888=/dev/parport0,632=/dev/parport1", "", b.error));
  b.bus.portIn(0x378);
  b.fake.calls.clear();
  b.bus.portOut(0x37A, 0x22);
  EXPECT_EQ(b.bus.portIn(0x37A), 0x22) << "bit 5 reads back from the direction set";
  b.bus.portIn(0x278);  // the A key: LPT1's port is let go
  b.bus.portIn(0x378);
  b.bus.portOut(0x37A, 0x02);
  EXPECT_EQ(b.fake.calls,
            (Calls{"3 PPDATADIR 1", "3 PPWCONTROL 0x22", "3 PPRCONTROL 0x02", "3 PPRELEASE",
                   "4 PPCLAIM", "4 PPDATADIR 0", "4 PPRDATA 0x00", "4 PPRELEASE", "3 PPCLAIM",
                   "3 PPDATADIR 1", "3 PPRDATA 0x00", "3 PPDATADIR 0", "3 PPWCONTROL 0x02"}));
}

TEST(PpdevPort, ListMapsBasesAndLeavesTheRestSimulated) {
  PpdevBus b;
  ASSERT_TRUE(b.bus.configure(" 888=/dev/parport0, 0x3BC = /dev/parport1,632=sim", "", b.error))
      << b.error;
  EXPECT_EQ(b.fake.calls,
            (Calls{"open /dev/parport0", "3 PPCLAIM", "3 PPDATADIR 0", "3 PPRELEASE",
                   "open /dev/parport1", "4 PPCLAIM", "4 PPDATADIR 0", "4 PPRELEASE"}));
  EXPECT_EQ(b.bus.simulatedAdapter(888), nullptr);
  EXPECT_EQ(b.bus.simulatedAdapter(956), nullptr);
  ASSERT_NE(b.bus.simulatedAdapter(632), nullptr);
  EXPECT_EQ(b.bus.devicePath(956), "/dev/parport1");
  EXPECT_EQ(b.bus.devicePath(632), "");
  b.fake.calls.clear();
  b.bus.portOut(0x3BC, 0x01);
  b.bus.portOut(0x278, 0x02);
  EXPECT_EQ(b.fake.calls, (Calls{"4 PPCLAIM", "4 PPDATADIR 0", "4 PPWDATA 0x01", "4 PPRELEASE"}));

  // The same device named for two bases is opened once, and kept across them.
  PpdevBus shared;
  ASSERT_TRUE(shared.bus.configure("888=/dev/parport0,632=/dev/parport0", "", shared.error));
  shared.bus.portIn(0x378);
  shared.bus.portIn(0x278);
  EXPECT_EQ(shared.fake.calls,
            (Calls{"open /dev/parport0", "3 PPCLAIM", "3 PPDATADIR 0", "3 PPRELEASE", "3 PPCLAIM",
                   "3 PPDATADIR 0", "3 PPRDATA 0x00", "3 PPRDATA 0x00"}));
}

TEST(PpdevPort, DeviceThatCannotBeOpenedOrClaimedIsRefused) {
  // Each try on a fresh open, and the last one closed too.
  Calls busy{"open /dev/parport0", "3 PPCLAIM", "close 3"};
  for (int i = 1; i < kClaimTries; ++i) {
    const std::string fd = std::to_string(3 + i);
    busy.insert(busy.end(), {"pause " + std::to_string(kClaimPause_ms), "open /dev/parport0",
                             fd + " PPCLAIM", "close " + fd});
  }
  struct Case {
    int openErrno, claimErrno, claimTimeouts;
    const char* error;
    Calls calls;
  } cases[] = {
      {ENOENT,
       0,
       0,
       "cannot open the parallel port /dev/parport0: No such file or directory",
       {"open /dev/parport0"}},
      {EACCES,
       0,
       0,
       "cannot open the parallel port /dev/parport0: Permission denied",
       {"open /dev/parport0"}},
      // A device node with no port behind it.
      {0,
       ENXIO,
       0,
       "cannot claim the parallel port /dev/parport0: No such device or address",
       {"open /dev/parport0", "3 PPCLAIM", "close 3"}},
      // Every try ran out of time: another program holds the port.
      {0, 0, -1, "cannot claim the parallel port /dev/parport0: Device or resource busy", busy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    PpdevBus b;
    b.fake.devices["/dev/parport0"].openErrno = c.openErrno;
    b.fake.devices["/dev/parport0"].claimErrno = c.claimErrno;
    b.fake.devices["/dev/parport0"].claimTimeouts = c.claimTimeouts;
    EXPECT_FALSE(b.bus.configure("/dev/parport0", "", b.error));
    EXPECT_EQ(b.error, c.error);
    EXPECT_EQ(b.fake.calls, c.calls);
    EXPECT_NE(b.bus.simulatedAdapter(888), nullptr);
  }
}

// A holder that lets go while the claim still tries is seen at the next try.
TEST(PpdevPort, AHolderThatLetsGoWithinTheWaitHandsThePortOver) {
  FakePpdev fake;
  fake.devices["/dev/parport0"].claimTimeouts = 3;
  std::string error;
  auto port = PpdevPort::open("/dev/parport0", fake, error);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->claim(error)) << error;
  EXPECT_EQ(fake.calls,
            (Calls{"open /dev/parport0", "3 PPCLAIM", "close 3", "pause 40", "open /dev/parport0",
                   "4 PPCLAIM", "close 4", "pause 40", "open /dev/parport0", "5 PPCLAIM", "close 5",
                   "pause 40", "open /dev/parport0", "6 PPCLAIM", "6 PPDATADIR 0"}));
}

// A claim given up leaves the device closed, so that the driver's queue forgets it;
// the next claim opens it again.
TEST(PpdevPort, ClaimGivenUpClosesTheDeviceAndTheNextOpensItAgain) {
  FakePpdev fake;
  fake.devices["/dev/parport0"].claimTimeouts = kClaimTries;
  std::string error;
  auto port = PpdevPort::open("/dev/parport0", fake, error);
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(port->claim(error));
  EXPECT_EQ(fake.calls.back(), "close " + std::to_string(2 + kClaimTries));
  EXPECT_EQ(port->read(kDataRegister), 0xFF) << "an unclaimed port reaches nothing";
  port->write(kDataRegister, 0x55);
  fake.calls.clear();
  ASSERT_TRUE(port->claim(error)) << error;
  const std::string fd = std::to_string(3 + kClaimTries);
  EXPECT_EQ(fake.calls, (Calls{"open /dev/parport0", fd + " PPCLAIM", fd + " PPDATADIR 0"}));
}

// A read that the driver refuses gives 0xFF, the lines that nothing drives, on each
// register.
TEST(PpdevPort, ReadTheDriverRefusesGivesAllLinesHigh) {
  for (const auto& [reg, request] :
       {std::pair{kDataRegister, PPRDATA}, std::pair{kStatusRegister, PPRSTATUS},
        std::pair{kControlRegister, PPRCONTROL}}) {
    SCOPED_TRACE(reg);
    FakePpdev fake;
    fake.devices["/dev/parport0"].data = 0x12;
    fake.devices["/dev/parport0"].status = 0x34;
    fake.devices["/dev/parport0"].failing = request;
    std::string error;
    auto port = PpdevPort::open("/dev/parport0", fake, error);
    ASSERT_TRUE(port && port->claim(error)) << error;
    EXPECT_EQ(port->read(reg), 0xFF);
    EXPECT_EQ(fake.calls.back(), "3 failing request");
  }
}

volatile sig_atomic_t alarmsSeen = 0;
void countAlarm(int) {
  alarmsSeen = alarmsSeen + 1;
}

// A read of a pipe nobody writes, given 50 ms: it ends with EINTR.
void expectASleepingReadCutShort() {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  char byte = 0;
  errno = 0;
  EXPECT_EQ(callWithin(50, [&] { return static_cast<int>(::read(fds[0], &byte, 1)); }), -1);
  EXPECT_EQ(errno, EINTR);
  close(fds[0]);
  close(fds[1]);
}

// callWithin on a call that sleeps (a read of a pipe nobody writes) and on one that
// returns at once: the first is cut short with EINTR, the second keeps its result and
// errno, and afterwards SIGALRM has the handler it had before and no timer is left to
// send it.
TEST(PpdevPort, ClaimWaitEndsASleepingCallAndLeavesNoTimer) {
  struct sigaction counting {};
  struct sigaction before {};
  counting.sa_handler = countAlarm;
  sigemptyset(&counting.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &counting, &before), 0);
  expectASleepingReadCutShort();

  EXPECT_EQ(callWithin(50,
                       [] {
                         errno = ENOTTY;
                         return 7;
                       }),
            7);
  EXPECT_EQ(errno, ENOTTY);

  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGALRM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, &countAlarm);
  alarmsSeen = 0;
  timespec pause{0, 300 * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
  EXPECT_EQ(alarmsSeen, 0) << "a timer outlived its call";

  sigaction(SIGALRM, &before, nullptr);
}

// With SIGALRM blocked, as a caller may hold it, the timer still ends the sleeping
// call, and the signal is blocked again afterwards.
TEST(PpdevPort, ClaimWaitEndsASleepingCallWhileTheTimerSignalIsBlocked) {
  sigset_t alarm, before;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm, &before), 0);
  expectASleepingReadCutShort();
  sigset_t now;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
  EXPECT_EQ(sigismember(&now, SIGALRM), 1);

  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(PpdevPort, MalformedSettingsAreRefused) {
  for (const char* setting :
       {"123=/dev/parport0", "888=", "=/dev/parport0", "888", "888=/dev/parport0,",
        "0x999=/dev/parport0", "888=parport0", "888=auto", "automatic"}) {
    SCOPED_TRACE(setting);
    PpdevBus b;
    EXPECT_FALSE(b.bus.configure(setting, "", b.error));
    EXPECT_EQ(b.error.rfind("FENK_PORT: ", 0), 0u) << b.error;
    EXPECT_TRUE(b.fake.calls.empty());
  }
}

TEST(PpdevPort, ProgramStopsBeforeTheScreenOpensWhenTheDeviceIsMissing) {
  test::Launch launch;
  launch.program = FENK_BINARY;
  launch.env = test::environmentWith({"FENK_VIDEO=headless", "FENK_PORT=/dev/nonexistent-parport"},
                                     {"FENK_*"});
  const test::ProgramRun r = test::runProgram(launch);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "fenk: cannot open the parallel port /dev/nonexistent-parport: No such file or "
            "directory");
}

}  // namespace
}  // namespace fenk::platform
