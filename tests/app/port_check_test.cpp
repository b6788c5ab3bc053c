// SPDX-License-Identifier: GPL-3.0-or-later
// fenk --port-check over stand-ins for the machine's ports: an adapter that answers
// after a few reads, QEMU's port (always ready), a line that never changes and a port
// that does not keep its lines; the report, the status and the port log of the check.
#include "app/port_check.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/ports/port_sim.h"
#include "support/program_run.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::app {
namespace {

// A port whose status register always reads `status`; data reads back, or reads
// `stuckData` when that is set.
class FixedStatusPort final : public platform::PortDevice {
 public:
  FixedStatusPort(std::uint8_t status, int stuckData) : status_(status), stuck_(stuckData) {}
  std::uint8_t read(int reg) override {
    if (reg == platform::kStatusRegister) return status_;
    if (reg == platform::kDataRegister)
      return stuck_ >= 0 ? static_cast<std::uint8_t>(stuck_) : data_;
    return control_ & 0x0F;
  }
  void write(int reg, std::uint8_t value) override {
    (reg == platform::kDataRegister ? data_ : control_) = value;
  }

 private:
  std::uint8_t status_, data_ = 0x04, control_ = 0x0C;
  int stuck_;
};

class Machine final : public platform::PortDevices {
 public:
  std::unique_ptr<platform::PortDevice> open(const std::string& path, std::string&) override {
    if (path == "/dev/adapter") {
      // Answers once armed and read empty five times.
      auto adapter = std::make_unique<platform::SimulatedAdapter>();
      adapter->setTiming({0, 5, 0});
      return adapter;
    }
    if (path == "/dev/qemu") return std::make_unique<FixedStatusPort>(0xD8, -1);
    if (path == "/dev/silent") return std::make_unique<FixedStatusPort>(0x77, -1);
    return std::make_unique<FixedStatusPort>(0x77, 0x00);
  }
  std::vector<platform::PortInfo> ports() override {
    return {{"/dev/qemu", 632, "PCSPP,TRISTATE"}, {"/dev/adapter", 888, ""}};
  }
  std::string portBehind(const std::string&) override { return ""; }
  bool printerPortHeld(const std::string&) override { return false; }
};

// A clock that moves on a millisecond at each look, so that a wait of seconds takes
// thousands of reads and no time.
class SteppingTime final : public platform::TimeSource {
 public:
  platform::LocalTime now() const override { return {}; }
  std::int64_t monotonic_ms() const override { return ++ms_; }

 private:
  mutable std::int64_t ms_ = 0;
};

struct Check {
  int status = -1;
  std::string report, log;
};

Check check(const std::string& ports) {
  const auto dir = test::freshFolder("fenk-port-check");
  platform::HeadlessParts parts;
  parts.portDevices = std::make_unique<Machine>();
  parts.time = std::make_unique<SteppingTime>();
  auto made = test::makeTestPlatform(std::move(parts));
  std::string error;
  Check c;
  if (!made.io->ports.configure(ports, (dir / "check.log").string(), error)) {
    c.report = error;
    return c;
  }
  c.status = runPortCheck(*made.io, [&c](const std::string& line) { c.report += line + "\n"; });
  made.io.reset();
  c.log = test::slurp(dir / "check.log");
  std::filesystem::remove_all(dir);
  return c;
}

TEST(PortCheck, VerdictAndStatusForEachKindOfPort) {
  struct Case {
    const char* ports;
    int status;
    const char* line;
  } cases[] = {
      {"888=/dev/adapter", kPortCheckAnswered,
       "  one shot: status 0x77 at the first read; bit 3 changed (0x7F) after 6 reads, "},
      {"888=/dev/adapter", kPortCheckAnswered,
       "  the adapter answered; after the stop the status line reads 0x77, bit 3 clear again\n"},
      {"888=/dev/silent", kPortCheckNoAnswer,
       "  no adapter answered: the status line reads 0x77 for 5 s\n"},
      {"888=/dev/silent", kPortCheckNoAnswer, " reads, 5000.0 ms\n"},
      {"888=/dev/broken", kPortCheckFailed,
       "  the idle lines read back as data 0x00 and control 0x02, not 0xCA and 0x02: the port "
       "does not keep what is written\n"},
      {"888=/dev/adapter,632=/dev/qemu", kPortCheckNoAnswer, "LPT2 (632) on /dev/qemu:\n"},
      {"sim", kPortCheckFailed, "Nothing to check: no base has a port of the machine.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ports);
    const Check r = check(c.ports);
    EXPECT_EQ(r.status, c.status) << r.report;
    EXPECT_NE(r.report.find(c.line), std::string::npos) << r.report;
  }
}

// The report with its times, and the count of reads of a wait that ran its time, left
// out: they follow the clock.
std::string untimed(const std::string& report) {
  return std::regex_replace(std::regex_replace(report, std::regex("[0-9.]+ ms"), "T ms"),
                            std::regex("in [0-9]+ reads"), "in N reads");
}

TEST(PortCheck, ReportOnQemusPortAndItsLog) {
  const Check r = check("auto");
  EXPECT_EQ(r.status, kPortCheckNoAnswer);
  EXPECT_EQ(untimed(r.report),
            "Parallel ports the kernel knows:\n"
            "  /dev/qemu: 632 = 0x278, LPT2; modes PCSPP,TRISTATE\n"
            "  /dev/adapter: 888 = 0x378, LPT1; modes unknown\n"
            "LPT1 (888) on /dev/adapter:\n"
            "  claimed; it holds data 0x00 and control 0x0C\n"
            "  idle lines set and read back: data 0xCA, control 0x02\n"
            "  one shot: status 0x77 at the first read; bit 3 changed (0x7F) after 6 reads, "
            "T ms\n"
            "  the adapter answered; after the stop the status line reads 0x77, bit 3 clear "
            "again\n"
            "  registers put back: data 0x00, control 0x0C\n"
            "LPT2 (632) on /dev/qemu:\n"
            "  claimed; it holds data 0x04 and control 0x0C\n"
            "  idle lines set and read back: data 0xCA, control 0x02\n"
            "  one shot: status 0xD8 at the first read: bit 3 set at once\n"
            "  no adapter answered: the status line reads 0xD8 at once\n"
            "  registers put back: data 0x04, control 0x0C\n");
  // The log records the check, the handshake's waits among it.
  EXPECT_EQ(r.log.rfind("in 0x378 0x00\nin 0x37A 0x0C\nout 0x37A 0x02\nout 0x378 0xCA\n", 0), 0u)
      << r.log;
  EXPECT_NE(r.log.find("in 0x379 0x77 x5\nin 0x379 0x7F\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("out 0x278 0x2A\nin 0x279 0xD8\nin 0x278 0x2A\n"), std::string::npos)
      << "one status read, then the stop: " << r.log;
}

// The command: a bad setting or a device that cannot be opened stops it with status 2
// and one line, before any port is touched.
TEST(PortCheck, TheCommandStopsOnABadSettingOrDeviceWithStatusTwo) {
  const auto dir = test::freshFolder("fenk-port-check-run");
  for (const auto& [setting, err] :
       {std::pair{"FENK_SOUND=loud", "fenk: FENK_SOUND must be on or off, not \"loud\"\n"},
        std::pair{"FENK_PORT=/dev/nonexistent-parport",
                  "fenk: cannot open the parallel port /dev/nonexistent-parport: No such file "
                  "or directory\n"}}) {
    SCOPED_TRACE(setting);
    test::Launch launch;
    launch.program = FENK_BINARY;
    launch.args = {"--port-check"};
    launch.dir = dir;
    launch.env = test::environmentWith({setting}, {"FENK_*"});
    const test::ProgramRun r = test::runProgram(launch);
    EXPECT_EQ(r.status, kPortCheckFailed);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fenk::app
