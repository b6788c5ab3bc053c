// Printer routes: the default files, file routes appended job after job, devices,
// commands that take the job on their input, and what failures become.
#include "platform/storage/printer_routes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/trap.h"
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

TEST_F(PrinterRoutes, ReadOnlyFileIsDeviceIoError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const auto path = rig.dir / "locked.prn";
  std::ofstream(path) << "";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  PrinterDevices printers({path.string(), "", ""});
  EXPECT_EQ(printers.open(1), err::kDeviceIoError);
}

TEST_F(PrinterRoutes, BadDeviceNumbersAndWritesWithoutAJob) {
  PrinterDevices printers({"", "", ""});
  EXPECT_EQ(printers.write("x"), err::kBadFileNumber);
  EXPECT_EQ(printers.open(0), err::kBadFileNumber);
  EXPECT_EQ(printers.open(4), err::kBadFileNumber);
  EXPECT_FALSE(printers.isOpen());
  EXPECT_TRUE(std::filesystem::is_empty(rig.dir));
}

}  // namespace
}  // namespace fenk::platform
