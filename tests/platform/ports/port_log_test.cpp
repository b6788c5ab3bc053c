// SPDX-License-Identifier: GPL-3.0-or-later
// The port bus's routing and its access log: line forms, runs of identical lines,
// a run that goes on after a flush, the ports that are not logged, a log that
// cannot be written or would wait for a reader, a write that fails, and the bound
// that ends a log that would grow for ever.
#include "platform/ports/port_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "platform/ports/port_bus.h"
#include "platform/ports/port_sim.h"
#include "platform/screen/screen_model.h"
#include "support/test_files.h"

namespace fenk::platform {
namespace {

// Gives each test its own bus and log file. The process id keeps test programs running side by
// side apart, and the counter separates fixtures within one process. `screen` is declared before
// `bus` because the bus is built from it.
struct LogFixture {
  LogFixture() {
    path = std::filesystem::temp_directory_path() /
           ("fenk-portlog-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log");
    std::string error;
    EXPECT_TRUE(bus.configure("sim", path.string(), error)) << error;
  }
  // The body runs before the members are destroyed, so the file is unlinked while the bus still
  // exists.
  ~LogFixture() { std::filesystem::remove(path); }
  // Flushes first, so that a run still being counted is in the text. A test may call it repeatedly
  // and go on logging in between.
  std::string text() {
    bus.flushLog();
    return test::slurp(path);
  }
  static inline int counter = 0;
  std::filesystem::path path;
  ScreenModel screen;
  PortBus bus{screen};
};

TEST(PortLog, LineForms) {
  EXPECT_EQ(portLogLine(true, 0x37A, 0x02), "out 0x37A 0x02");
  EXPECT_EQ(portLogLine(false, 0x379, 0x7F), "in 0x379 0x7F");
  // A count of 1 gives the same form as no count: the suffix starts at two.
  EXPECT_EQ(portLogLine(false, 0x379, 0x77, 1), "in 0x379 0x77");
  EXPECT_EQ(portLogLine(false, 0x379, 0x77, 12345), "in 0x379 0x77 x12345");
  // The port is printed with as many digits as it needs, while the value is padded to two.
  EXPECT_EQ(portLogLine(true, 0x1000, 0x00), "out 0x1000 0x00");
}

TEST(PortLog, RunsOfIdenticalLinesAreWrittenOnce) {
  LogFixture f;
  for (int i = 0; i < 4; ++i) f.bus.portIn(0x379);
  f.bus.portOut(0x378, 0xCA);
  f.bus.portOut(0x378, 0xCA);
  // The port still holds 0xCA, so only the direction differs from the two writes before, and that
  // is enough to start a new line.
  f.bus.portIn(0x378);  // same port and value, other direction
  // Equal to the first four reads but not adjacent to them, so it gets its own line instead of
  // raising x4 to x5.
  f.bus.portIn(0x379);
  EXPECT_EQ(f.text(), "in 0x379 0x77 x4\nout 0x378 0xCA x2\nin 0x378 0xCA\nin 0x379 0x77\n");
}

TEST(PortLog, ARunThatGoesOnAfterAFlushKeepsOneLine) {
  LogFixture f;
  f.bus.portOut(0x37A, 0x02);
  for (int i = 0; i < 9; ++i) f.bus.portIn(0x379);
  EXPECT_EQ(f.text(), "out 0x37A 0x02\nin 0x379 0x77 x9\n");
  // The flush has already put x9 in the file. This read must turn that line into x10, not add a
  // second line below it.
  f.bus.portIn(0x379);
  EXPECT_EQ(f.text(), "out 0x37A 0x02\nin 0x379 0x77 x10\n");
  // A different access closes the run, and the rewritten x10 line must survive what is written
  // after it.
  f.bus.portOut(0x378, 0x01);
  EXPECT_EQ(f.text(), "out 0x37A 0x02\nin 0x379 0x77 x10\nout 0x378 0x01\n");
}

TEST(PortLog, RunInProgressReachesTheFileWhenTheProcessExits) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("fenk-portlog-exit-" + std::to_string(getpid()) + ".log");
  // The exit has to happen in a child, since it would otherwise end the test program itself.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Never destroyed: exit() runs no destructor for it.
    static auto* bus = new PortBus(*new ScreenModel);
    std::string error;
    // _exit skips the exit handlers, and status 1 lets the parent tell a refused log from the
    // expected 3.
    if (!bus->configure("sim", path.string(), error)) _exit(1);
    bus->portOut(0x37A, 0x02);
    for (int i = 0; i < 3; ++i) bus->portIn(0x379);
    // Nothing here calls flushLog, so the run of three reaches the file only through work done
    // during exit().
    std::exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(test::slurp(path), "out 0x37A 0x02\nin 0x379 0x77 x3\n");
  std::filesystem::remove(path);
}

TEST(PortLog, GraphicsControllerIsRoutedButNotLogged) {
  LogFixture f;
  // On a VGA, index 4 at 0x3CE selects the Read Map Select register and the next write to 0x3CF
  // sets it. The screen model must see the 2, although neither write appears in the log.
  f.bus.portOut(0x3CE, 4);
  f.bus.portOut(0x3CF, 2);
  EXPECT_EQ(f.screen.readMapSelect(), 2);
  f.bus.portOut(0x1234, 0x55);
  EXPECT_EQ(f.bus.portIn(0x1234), 0x55) << "other addresses are plain registers";
  EXPECT_EQ(f.text(), "out 0x1234 0x55\nin 0x1234 0x55\n");
}

TEST(PortBus, EachBaseHasItsOwnSimulatedPort) {
  ScreenModel screen;
  PortBus bus{screen};
  bus.portOut(888, 0x11);
  bus.portOut(632, 0x22);
  // Base plus 2 is the control register, so the data register at 956 still reads 0 below.
  bus.portOut(956 + 2, 0x03);
  EXPECT_EQ(bus.portIn(888), 0x11);
  EXPECT_EQ(bus.portIn(632), 0x22);
  EXPECT_EQ(bus.portIn(956), 0x00);
  EXPECT_EQ(bus.portIn(958), 0x03);
  // 889 is the status register of the port at 888, and 0x77 is its value while no cycle has been
  // started.
  EXPECT_EQ(bus.portIn(889), 0x77);
  EXPECT_NE(bus.simulatedAdapter(632), nullptr);
  // The lookup takes a base only: 890 is the control register of the port at 888, yet it finds no
  // adapter.
  EXPECT_EQ(bus.simulatedAdapter(890), nullptr);
}

TEST(PortBus, LogThatCannotBeWrittenIsRefused) {
  ScreenModel screen;
  PortBus bus{screen};
  std::string error;
  EXPECT_FALSE(bus.configure("sim", "/nonexistent-folder/port.log", error));
  EXPECT_EQ(error,
            "cannot write the port log /nonexistent-folder/port.log: No such file or directory");
}

TEST(PortBus, LogOnAFifoThatNothingReadsIsRefusedWithoutWaiting) {
  const auto fifo =
      std::filesystem::temp_directory_path() / ("fenk-portlog-fifo-" + std::to_string(getpid()));
  // A file left under this name would make mkfifo fail with EEXIST.
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScreenModel screen;
  PortBus bus{screen};
  std::string error;
  // A plain open of a FIFO for writing blocks until a reader appears, so a bus that waited would
  // hang the test here.
  EXPECT_FALSE(bus.configure("sim", fifo.string(), error));
  EXPECT_EQ(error, "cannot write the port log " + fifo.string() + ": a FIFO that nothing reads");
  std::filesystem::remove(fifo);
}

TEST(PortLog, AWriteThatFailsIsReportedOnceAndEndsTheLog) {
  std::ostringstream err;
  // The message goes to std::cerr, so its buffer is swapped for a string. It is put back only
  // after the inner scope, which also captures anything the bus reports while being destroyed.
  std::streambuf* const old = std::cerr.rdbuf(err.rdbuf());
  {
    ScreenModel screen;
    PortBus bus{screen};
    std::string error;
    // /dev/full opens normally but fails each write with ENOSPC, so configuring succeeds and the
    // error shows up later.
    ASSERT_TRUE(bus.configure("sim", "/dev/full", error)) << error;
    // Neighbouring values differ, so no run forms and each access makes a line of its own.
    for (int i = 0; i < 20000; ++i) bus.portOut(0x378, i);  // more than a buffer holds
    bus.flushLog();
    // Accesses and a flush after the failure must not bring a second message.
    for (int i = 0; i < 10; ++i) bus.portOut(0x378, i);
    bus.flushLog();
  }
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str(),
            "fenk: the port log /dev/full could not be written (No space left on device); the "
            "accesses from here on are not logged\n");
}

// Update mode's passes differ in their count of status reads, so the log is bounded:
// it ends at its limit with a note, whole lines before it, and says so once.
TEST(PortLog, ALogThatReachesItsLimitEndsWithANoteAndSaysSoOnce) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("fenk-portlog-limit-" + std::to_string(getpid()) + ".log");
  constexpr std::size_t kLimit = 400;
  const std::string note = portLogLimitNote(kLimit) + "\n";
  std::ostringstream err;
  std::streambuf* const old = std::cerr.rdbuf(err.rdbuf());
  std::string expected;
  bool full = false;
  {
    // The inner scope destroys the log before its file is read and before std::cerr is restored.
    PortLog log(static_cast<std::int64_t>(kLimit));
    std::string error;
    ASSERT_TRUE(log.open(path.string(), error)) << error;
    // A pass: some writes, then a status run whose count varies and grows over flushes.
    for (int pass = 0; pass < 40; ++pass) {
      log.record(true, 0x378, static_cast<std::uint8_t>(pass));
      // Flushing after each read makes the log rewrite the same status line with a growing count,
      // so it must keep to the limit when a line gets longer as well as when one is added.
      for (int i = 0; i <= pass; ++i) {
        log.record(false, 0x379, 0x77);
        log.flush();
      }
      for (const std::string& line : {portLogLine(true, 0x378, static_cast<std::uint8_t>(pass)),
                                      portLogLine(false, 0x379, 0x77, pass + 1)}) {
        // A line counts only if it, its newline and the closing note still fit. The note takes 79
        // bytes, leaving 321. Ten passes use 318, and the next 15-byte write line would make 333,
        // so the file ends at 318 + 79 = 397 bytes. `full` stays set, so a shorter line later
        // cannot slip in.
        if (full || expected.size() + line.size() + 1 + note.size() > kLimit) {
          full = true;
        } else {
          expected += line + "\n";
        }
      }
    }
    log.flush();
  }
  std::cerr.rdbuf(old);
  const std::string text = test::slurp(path);
  std::filesystem::remove(path);
  EXPECT_LE(text.size(), kLimit);
  EXPECT_EQ(text, expected + note);
  EXPECT_EQ(note,
            "log ends: limit of 400 bytes reached; the accesses from here on are not logged\n");
  EXPECT_EQ(err.str(), "fenk: the port log " + path.string() +
                           " has reached its limit of 400 bytes; the accesses from here on are "
                           "not logged\n");
  EXPECT_EQ(kPortLogLimit_bytes, std::int64_t{64} << 20);
}

}  // namespace
}  // namespace fenk::platform
