// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev backend against a stand-in for the device's system calls: the calls made
// on opening, per register access and at the end, the FENK_PORT forms that map the
// three bases to devices, and the failures that stop the program.
#include "platform/ports/port_ppdev.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <map>

#include "platform/ports/port_bus.h"
#include "platform/ports/port_sim.h"
#include "platform/screen/screen_model.h"
#include "support/program_run.h"

namespace fenk::platform {
namespace {

// Devices by path, each with its three registers; every call is written to `calls`.
class FakePpdev final : public PpdevCalls {
 public:
  // State of one fake port. A nonzero openErrno or claimErrno makes that step fail with this
  // errno.
  struct Device {
    std::uint8_t data = 0, status = 0x7F, control = 0;
    int openErrno = 0, claimErrno = 0;
  };

  // The call is recorded before it can fail, so refused opens show up in `calls` too. Looking up
  // the path creates a default device, and a test can set its errors beforehand through the same
  // map.
  int openDevice(const std::string& path) override {
    calls.push_back("open " + path);
    Device& d = devices[path];
    if (d.openErrno) {
      errno = d.openErrno;
      return -1;
    }
    fds[nextFd] = path;
    return nextFd++;
  }
  // Register requests pass a byte through `arg` and PPDATADIR passes an int, so `arg` is read only
  // inside the case that knows its type. An fd that was never handed out makes `at` throw.
  int control(int fd, unsigned long request, void* arg) override {
    Device& d = devices[fds.at(fd)];
    auto* byte = static_cast<unsigned char*>(arg);
    std::string name;
    int result = 0;
    switch (request) {
      case PPCLAIM:
        name = "PPCLAIM";
        // The comma joins both assignments under the `if`, so a claim without a set error leaves
        // errno and the result alone.
        if (d.claimErrno) errno = d.claimErrno, result = -1;
        break;
      case PPRELEASE:
        name = "PPRELEASE";
        break;
      case PPDATADIR:
        name = "PPDATADIR " + std::to_string(*static_cast<int*>(arg));
        break;
      case PPWDATA:
        // One expression stores the byte and names it, so the recorded value is the one the device
        // now holds.
        name = "PPWDATA " + hex(d.data = *byte);
        break;
      case PPRDATA:
        name = "PPRDATA " + hex(*byte = d.data);
        break;
      case PPRSTATUS:
        name = "PPRSTATUS " + hex(*byte = d.status);
        break;
      case PPWCONTROL:  // the driver keeps the four line bits
        // Stores the masked byte but records the full one: writing 0x22 is listed as 0x22 and
        // later reads back as 0x02.
        d.control = *byte & 0x0F;
        name = "PPWCONTROL " + hex(*byte);
        break;
      case PPRCONTROL:
        name = "PPRCONTROL " + hex(*byte = d.control);
        break;
      default:
        name = "ioctl ?";
        break;
    }
    // Recorded after the switch and whatever the result, so a failed claim is listed as well.
    calls.push_back(std::to_string(fd) + " " + name);
    return result;
  }
  int closeDevice(int fd) override {
    calls.push_back("close " + std::to_string(fd));
    return 0;
  }
  static std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
  }

  std::map<std::string, Device> devices;
  // Entries stay after a close, since numbers are not reused.
  std::map<int, std::string> fds;
  std::vector<std::string> calls;
  // The first device opened gets 3 and the second 4, which the expected call lists rely on.
  int nextFd = 3;
};

using Calls = std::vector<std::string>;

TEST(PpdevPort, ClaimsSetsOutputMapsRegistersAndReleases) {
  // Declared outside the inner scope because the bus still calls it while being destroyed.
  FakePpdev fake;
  ScreenModel screen;
  {
    PortBus bus{screen};
    std::string error;
    ASSERT_TRUE(bus.configure("/dev/parport0", "", error, fake)) << error;
    // The claim has to come before the other requests, as ppdev refuses them on an unclaimed port.
    // Direction 0 makes the data lines outputs.
    EXPECT_EQ(fake.calls, (Calls{"open /dev/parport0", "3 PPCLAIM", "3 PPDATADIR 0"}));
    fake.calls.clear();
    bus.portOut(0x37A, 0x02);
    bus.portOut(0x378, 0xCA);
    EXPECT_EQ(bus.portIn(0x379), 0x7F);
    EXPECT_EQ(bus.portIn(0x378), 0xCA);
    // Must cause no call at all: the list below has nothing between the data read and the control
    // read.
    bus.portOut(0x379, 0x00);  // the status lines are inputs
    // 0x27A is 632 + 2, the control register of another base, and it returns the 0x02 written
    // through 0x37A.
    EXPECT_EQ(bus.portIn(0x27A), 0x02) << "one device serves all three bases";
    EXPECT_EQ(fake.calls, (Calls{"3 PPWCONTROL 0x02", "3 PPWDATA 0xCA", "3 PPRSTATUS 0x7F",
                                 "3 PPRDATA 0xCA", "3 PPRCONTROL 0x02"}));
    fake.calls.clear();
  }
  // Destroying the bus gives the claim back first and closes the descriptor afterwards.
  EXPECT_EQ(fake.calls, (Calls{"3 PPRELEASE", "close 3"}));
}

TEST(PpdevPort, DirectionBitGoesThroughDataDir) {
  FakePpdev fake;
  ScreenModel screen;
  PortBus bus{screen};
  std::string error;
  ASSERT_TRUE(bus.configure("/dev/parport0", "", error, fake));
  fake.calls.clear();
  // 0x22 is the direction bit 0x20 plus the line bits 0x02. The direction is set by its own
  // request, ahead of the control byte.
  bus.portOut(0x37A, 0x22);
  // The fake returns only 0x02, as the PPRCONTROL entry below shows, so the 0x20 has to be added
  // on the program's side.
  EXPECT_EQ(bus.portIn(0x37A), 0x22) << "bit 5 reads back from the direction set";
  bus.portOut(0x37A, 0x02);
  EXPECT_EQ(fake.calls, (Calls{"3 PPDATADIR 1", "3 PPWCONTROL 0x22", "3 PPRCONTROL 0x02",
                               "3 PPDATADIR 0", "3 PPWCONTROL 0x02"}));
}

TEST(PpdevPort, ListMapsBasesAndLeavesTheRestSimulated) {
  FakePpdev fake;
  ScreenModel screen;
  PortBus bus{screen};
  std::string error;
  // Covers spaces around entries and signs, and both decimal and hexadecimal bases: 0x3BC is 956.
  ASSERT_TRUE(bus.configure(" 888=/dev/parport0, 0x3BC = /dev/parport1,632=sim", "", error, fake))
      << error;
  EXPECT_EQ(fake.calls, (Calls{"open /dev/parport0", "3 PPCLAIM", "3 PPDATADIR 0",
                               "open /dev/parport1", "4 PPCLAIM", "4 PPDATADIR 0"}));
  EXPECT_EQ(bus.simulatedAdapter(888), nullptr);
  EXPECT_EQ(bus.simulatedAdapter(956), nullptr);
  ASSERT_NE(bus.simulatedAdapter(632), nullptr);
  fake.calls.clear();
  bus.portOut(0x3BC, 0x01);
  // 0x278 is 632, which was set to sim, so this write must not reach a device.
  bus.portOut(0x278, 0x02);
  EXPECT_EQ(fake.calls, (Calls{"4 PPWDATA 0x01"}));

  // The same device named for two bases is opened once.
  FakePpdev shared;
  PortBus bus2{screen};
  ASSERT_TRUE(bus2.configure("888=/dev/parport0,632=/dev/parport0", "", error, shared));
  EXPECT_EQ(shared.calls, (Calls{"open /dev/parport0", "3 PPCLAIM", "3 PPDATADIR 0"}));
}

TEST(PpdevPort, DeviceThatCannotBeOpenedOrClaimedIsRefused) {
  struct Case {
    int openErrno, claimErrno;
    const char* error;
    Calls calls;
  } cases[] = {
      {ENOENT,
       0,
       "cannot open the parallel port /dev/parport0: No such file or directory",
       {"open /dev/parport0"}},
      {EACCES,
       0,
       "cannot open the parallel port /dev/parport0: Permission denied",
       {"open /dev/parport0"}},
      {0,
       EBUSY,
       "cannot claim the parallel port /dev/parport0: Device or resource busy",
       {"open /dev/parport0", "3 PPCLAIM", "close 3"}},
      // The claim gave up waiting for a port that another process holds.
      {0,
       EINTR,
       "cannot claim the parallel port /dev/parport0: Device or resource busy",
       {"open /dev/parport0", "3 PPCLAIM", "close 3"}},
  };
  // A failed open leaves nothing to close, while a failed claim must close the descriptor it
  // already has. The message follows the errno, except that an interrupted claim is reported as
  // busy.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    FakePpdev fake;
    fake.devices["/dev/parport0"].openErrno = c.openErrno;
    fake.devices["/dev/parport0"].claimErrno = c.claimErrno;
    ScreenModel screen;
    PortBus bus{screen};
    std::string error;
    EXPECT_FALSE(bus.configure("/dev/parport0", "", error, fake));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(fake.calls, c.calls);
    // After a refused setting the bus still has its simulated port.
    EXPECT_NE(bus.simulatedAdapter(888), nullptr);
  }
}

// The type a signal handler may write, and volatile so that the test reads the current value.
volatile sig_atomic_t alarmsSeen = 0;
void countAlarm(int) {
  alarmsSeen = alarmsSeen + 1;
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
  // The counting handler is installed before callWithin runs, so it is the one that must be back
  // afterwards. The previous one is kept for the end of the test.
  ASSERT_EQ(sigaction(SIGALRM, &counting, &before), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);

  char byte = 0;
  errno = 0;
  // The read sleeps because the write end, fds[1], stays open in this process. Were it closed, the
  // read would return 0 at once.
  EXPECT_EQ(callWithin(50, [&] { return static_cast<int>(::read(fds[0], &byte, 1)); }), -1);
  EXPECT_EQ(errno, EINTR);

  // ENOTTY is an errno the timer's own clean-up is unlikely to leave behind, so finding it
  // afterwards shows that the call's value was kept.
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
  // Counting starts from zero here, so that only a signal sent after both calls returned can be
  // seen.
  alarmsSeen = 0;
  timespec pause{0, 300 * 1000000L};
  // An interrupted nanosleep writes the remaining time back into `pause`, so the loop completes
  // the full 300 ms even if signals arrive.
  while (nanosleep(&pause, &pause) != 0) {
  }
  EXPECT_EQ(alarmsSeen, 0) << "a timer outlived its call";

  close(fds[0]);
  close(fds[1]);
  sigaction(SIGALRM, &before, nullptr);
}

// With SIGALRM blocked, as a caller may hold it, the timer still ends the sleeping
// call, and the signal is blocked again afterwards.
TEST(PpdevPort, ClaimWaitEndsASleepingCallWhileTheTimerSignalIsBlocked) {
  sigset_t alarm, before;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  // The old mask is saved so the test can restore it, as the mask belongs to the thread and would
  // carry over into later tests.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm, &before), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);

  char byte = 0;
  errno = 0;
  EXPECT_EQ(callWithin(50, [&] { return static_cast<int>(::read(fds[0], &byte, 1)); }), -1);
  EXPECT_EQ(errno, EINTR);
  sigset_t now;
  // With a null set nothing is changed; the call only reads the current mask.
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
  EXPECT_EQ(sigismember(&now, SIGALRM), 1);

  close(fds[0]);
  close(fds[1]);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(PpdevPort, MalformedSettingsAreRefused) {
  // In order: an unknown base, no device, no base, no equals sign, an empty entry after the comma,
  // an unknown hexadecimal base, and a device that is not a full path.
  for (const char* setting : {"123=/dev/parport0", "888=", "=/dev/parport0", "888",
                              "888=/dev/parport0,", "0x999=/dev/parport0", "888=parport0"}) {
    SCOPED_TRACE(setting);
    FakePpdev fake;
    ScreenModel screen;
    PortBus bus{screen};
    std::string error;
    EXPECT_FALSE(bus.configure(setting, "", error, fake));
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(error.rfind("FENK_PORT: ", 0), 0u) << error;
    // The setting is refused before any device is touched, even where its first entry is valid, as
    // in the one with the trailing comma.
    EXPECT_TRUE(fake.calls.empty());
  }
}

TEST(PpdevPort, ProgramStopsBeforeTheScreenOpensWhenTheDeviceIsMissing) {
  test::Launch launch;
  launch.program = FENK_BINARY;
  launch.env = test::environmentWith({"FENK_VIDEO=headless", "FENK_PORT=/dev/nonexistent-parport"},
                                     {"FENK_*"});
  const test::ProgramRun r = test::runProgram(launch);
  EXPECT_EQ(r.status, 2);
  // Only the first line of the error output is compared. Without a newline, find gives npos and
  // the whole text is taken.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "fenk: cannot open the parallel port /dev/nonexistent-parport: No such file or "
            "directory");
}

}  // namespace
}  // namespace fenk::platform
