// SPDX-License-Identifier: GPL-3.0-or-later
// Printer routes: the default files, file routes appended job after job, devices,
// commands that take the job on their input, and what failures become.
#include "platform/storage/printer_routes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/storage/file_channel.h"
#include "platform/trap.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using test::slurp;

// Every byte value, the control bytes the dumps use among them.
std::string everyByte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s + std::string("\0\n\f\r\x1a\x1b", 6);
}

struct PrinterRoutes : ::testing::Test {
  test::TestRig rig;  // a fresh current directory
};

TEST_F(PrinterRoutes, DefaultRouteIsTheFileLptnPrnAppendedJobAfterJob) {
  PrinterDevices printers({"", "", ""});
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(printers.open(n), 0);
    EXPECT_TRUE(printers.isOpen());
    EXPECT_EQ(printers.write(everyByte()), 0);
    EXPECT_EQ(printers.close(), 0);
    EXPECT_FALSE(printers.isOpen());
  }
  ASSERT_EQ(printers.open(1), 0);
  EXPECT_EQ(printers.write("second job"), 0);
  EXPECT_EQ(printers.close(), 0);
  EXPECT_EQ(slurp(rig.dir / "LPT1.PRN"), everyByte() + "second job");
  EXPECT_EQ(slurp(rig.dir / "LPT2.PRN"), everyByte());
  EXPECT_EQ(slurp(rig.dir / "LPT3.PRN"), everyByte());
}

TEST_F(PrinterRoutes, FileRouteIsCreatedThenAppendedTo) {
  const auto path = rig.dir / "jobs.prn";
  PrinterDevices printers({"", path.string(), ""});
  for (const char* job : {"one", "two"}) {
    ASSERT_EQ(printers.open(2), 0);
    EXPECT_EQ(printers.write(job), 0);
    EXPECT_EQ(printers.close(), 0);
  }
  EXPECT_EQ(slurp(path), "onetwo");
  EXPECT_FALSE(std::filesystem::exists(rig.dir / "LPT2.PRN"));
}

TEST_F(PrinterRoutes, CommandRouteGetsTheJobOnItsInput) {
  // More than a pipe holds, so that the writes have to wait for the command.
  std::string job;
  while (job.size() < 300000) job += everyByte();
  PrinterDevices printers({"|cat > piped.bin", "", ""});
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(printers.open(1), 0);
    EXPECT_EQ(printers.write(job), 0);
    EXPECT_EQ(printers.close(), 0);  // waits for the command to finish
    EXPECT_EQ(slurp(rig.dir / "piped.bin"), job);
  }
}

TEST_F(PrinterRoutes, Failures) {
  const std::string big(1 << 20, 'x');
  const struct {
    const char* why;
    std::string route;
    int open, write, close;
  } cases[] = {
      {"full device", "/dev/full", 0, err::kOutOfPaper, 0},
      {"device that is not there", "/dev/fenk-no-such-printer", err::kDeviceTimeout,
       err::kBadFileNumber, 0},
      {"folder that is not there", (rig.dir / "missing" / "x.prn").string(), err::kDeviceTimeout,
       err::kBadFileNumber, 0},
      {"command that ends before reading", "|exit 0", 0, err::kDeviceIoError, 0},
      {"command that fails", "|cat > /dev/null; exit 3", 0, 0, err::kDeviceIoError},
      {"command that is not there", "|fenk-no-such-spooler 2>/dev/null", 0, err::kDeviceIoError,
       err::kDeviceIoError},
      {"device that takes everything", "/dev/null", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    PrinterDevices printers({c.route, "", ""});
    EXPECT_EQ(printers.open(1), c.open);
    EXPECT_EQ(printers.write(big), c.write);
    EXPECT_EQ(printers.close(), c.close);
    EXPECT_EQ(printers.close(), 0);  // closing nothing is no failure
  }
}

TEST_F(PrinterRoutes, ACommandThatEndsBeforeItHasReadTheWholeJobFailsHoweverSmallTheJob) {
  // Each job fits in the pipe, so every write goes through: the bytes the command left
  // unread when it ended tell.
  const std::string job(30000, 'j');
  const struct {
    std::string route;
    int close;
    std::string reason;
  } cases[] = {
      {"|true", err::kDeviceIoError, "the command ended before it had read the whole job"},
      {"|head -c 100 >/dev/null", err::kDeviceIoError,
       "the command ended before it had read the whole job"},
      {"|", err::kDeviceIoError, "the command ended before it had read the whole job"},
      {"|head -c 100 >/dev/null; exit 4", err::kDeviceIoError,
       "the command ended before it had read the whole job"},
      {"|cat >/dev/null; exit 4", err::kDeviceIoError, "the command exited with status 4"},
      {"|cat >/dev/null", 0, ""},
      {"|sleep 0.2; cat >/dev/null", 0, ""},  // a command that takes its time is waited for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    PrinterDevices printers({c.route, "", ""});
    ASSERT_EQ(printers.open(1), 0);
    EXPECT_EQ(printers.write(job), 0);
    EXPECT_EQ(printers.close(), c.close);
    if (c.close != 0) {
      EXPECT_EQ(printers.failureReason(), c.reason);
    }
  }
  // A job larger than the pipe: the write that finds the command gone fails, and the
  // close does not report the same bytes again.
  PrinterDevices printers({"|true", "", ""});
  ASSERT_EQ(printers.open(1), 0);
  EXPECT_EQ(printers.write(std::string(1 << 20, 'j')), err::kDeviceIoError);
  EXPECT_EQ(printers.failureReason(), "the command ended before it had read the whole job");
  EXPECT_EQ(printers.close(), 0);
}

TEST_F(PrinterRoutes, AFifoIsOpenedWithoutWaitingAndOneNothingReadsFromDoesNotAnswer) {
  const auto fifo = rig.dir / "printer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // In a child, so that an open that waits for ever fails the test instead of hanging it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrinterDevices printers({fifo.string(), "", ""});
    const int r = printers.open(1);
    _exit(r == err::kDeviceTimeout && printers.failureReason() == "nothing reads from the FIFO"
              ? 0
              : 1);
  }
  int status = 0;
  for (int waited = 0; waited < 1000 && waitpid(child, &status, WNOHANG) == 0; ++waited)
    usleep(10000);  // a limit that only catches a hang
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the open of a FIFO that nothing reads from did not return";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // With a reader, a job larger than the FIFO holds goes out whole as the reader takes it.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrinterDevices printers({fifo.string(), "", ""});
  ASSERT_EQ(printers.open(1), 0);
  std::string received;
  std::thread take([&] {
    char buf[4096];
    for (;;) {
      pollfd ready{reader, POLLIN, 0};
      ::poll(&ready, 1, 1000);
      const ssize_t n = ::read(reader, buf, sizeof buf);
      if (n == 0) return;
      if (n > 0) received.append(buf, static_cast<std::size_t>(n));
    }
  });
  std::string job;
  while (job.size() < 300000) job += everyByte();
  EXPECT_EQ(printers.write(job), 0);
  EXPECT_EQ(printers.close(), 0);
  take.join();
  ::close(reader);
  EXPECT_EQ(received, job);
}

TEST_F(PrinterRoutes, AWaitOnAPrinterEndsWhenTheProgramIsToQuit) {
  // The command never reads its input: the write of a job larger than the pipe waits,
  // and so does the end of a small one, until the watch says to quit.
  for (const bool large : {true, false}) {
    SCOPED_TRACE(large ? "a write that waits" : "a close that waits");
    PrinterDevices printers({"|sleep 3", "", ""});
    int asked = 0;
    printers.setQuitWatch([&asked] { return ++asked >= 3; });
    ASSERT_EQ(printers.open(1), 0);
    EXPECT_EQ(printers.write(std::string(large ? 1 << 20 : 100, 'j')),
              large ? err::kDeviceTimeout : 0);
    EXPECT_EQ(printers.close(), large ? 0 : err::kDeviceTimeout);
    EXPECT_GE(asked, 3);
    if (!large) {
      EXPECT_NE(printers.failureReason().find("asked to quit"), std::string::npos);
    }
  }
}

// A printer device whose parallel port another program holds is not opened or written
// while it is held (the driver would sleep there out of reach of the quit watch); a
// quit ends that wait as it ends the others.
TEST_F(PrinterRoutes, APrinterDeviceWaitsWhileItsPortIsHeldAndAQuitEndsTheWait) {
  PrinterDevices printers({"/dev/null", "", ""});
  std::vector<std::string> asked;
  int heldFor = 2;
  printers.setPortHeldWatch([&](const std::string& device) {
    asked.push_back(device);
    return heldFor-- > 0;
  });
  ASSERT_EQ(printers.open(1), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
  heldFor = 1;
  EXPECT_EQ(printers.write("job"), 0);
  EXPECT_EQ(asked.size(), 5u) << "asked before the write, until the port was free";
  EXPECT_EQ(printers.close(), 0);

  heldFor = 1000;
  int quits = 0;
  printers.setQuitWatch([&quits] { return ++quits >= 2; });
  EXPECT_EQ(printers.open(1), err::kDeviceTimeout);
  EXPECT_EQ(printers.failureReason(),
            "another program held the printer's parallel port when the program was asked to "
            "quit");
  EXPECT_FALSE(printers.isOpen());
}

TEST_F(PrinterRoutes, ReadOnlyFileIsDeviceIoError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const auto path = rig.dir / "locked.prn";
  std::ofstream(path) << "";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  PrinterDevices printers({path.string(), "", ""});
  EXPECT_EQ(printers.open(1), err::kDeviceIoError);
}

// Every call on a route's file goes through HostFiles, so a stand-in reaches them all:
// a disk that fills up mid-job, an open or a close the host refuses.
TEST_F(PrinterRoutes, FailuresOfTheHostFilesReachEveryRouteCall) {
  struct Case {
    const char* what;
    test::FaultPlan plan;
    int open, write, close;
  };
  test::FaultPlan full;
  full.diskFullAfterBytes = 4;
  test::FaultPlan refused;
  refused.failOpenOf = "LPT1.PRN";
  test::FaultPlan badClose;
  badClose.closeErrno = EIO;
  const Case cases[] = {
      {"disk full mid-job", full, 0, err::kDiskFull, 0},
      {"open refused", refused, err::kDeviceIoError, err::kBadFileNumber, 0},
      {"close fails", badClose, 0, 0, err::kDeviceFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(rig.dir / "LPT1.PRN");
    test::FaultyFiles host(c.plan);
    PrinterDevices printers({"", "", ""});
    printers.useHostFiles(host);
    EXPECT_EQ(printers.open(1), c.open);
    EXPECT_EQ(printers.write("a job of a printer"), c.write);
    EXPECT_EQ(printers.close(), c.close);
    // A job that did not go out whole is taken back: the file it made is gone.
    if (c.plan.diskFullAfterBytes >= 0) {
      EXPECT_FALSE(std::filesystem::exists(rig.dir / "LPT1.PRN"));
    }
  }
}

TEST_F(PrinterRoutes, BadDeviceNumbersAndWritesWithoutAJob) {
  PrinterDevices printers({"", "", ""});
  EXPECT_EQ(printers.write("x"), err::kBadFileNumber);
  EXPECT_EQ(printers.open(0), err::kBadFileNumber);
  EXPECT_EQ(printers.open(4), err::kBadFileNumber);
  EXPECT_FALSE(printers.isOpen());
  EXPECT_TRUE(std::filesystem::is_empty(rig.dir));
}

TEST(Printers, PrinterNamesGoToThePrinterDevicesNotToFiles) {
  test::TestRig rig;
  auto& f = rig.io->files;
  const std::string bytes("\x00\x0A\x0C\x0D\x1A\x1B", 6);
  f.openFile("lpt1", FileMode::Binary);
  f.writeBytes(bytes);
  f.closeFiles();
  EXPECT_FALSE(f.isOpen());
  for (const char* name : {"lpt1", "LPT1"})
    EXPECT_FALSE(std::filesystem::exists(rig.dir / name)) << name;
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(slurp(rig.dir / "LPT1.PRN"), bytes);
}

}  // namespace
}  // namespace fenk::platform
