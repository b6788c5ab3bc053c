// SPDX-License-Identifier: GPL-3.0-or-later
// Whole headless runs of the fenk binary against real faults: settings and scripts
// beyond every bound, FIFOs where files are meant, a full disk under the port log or
// a reader of it that goes away, a small address space, a script whose next key the
// program never takes, and the signals that quit a run as Q does wherever it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_folder.h"

namespace {

namespace fs = std::filesystem;
using FenkRun = fenk::test::ProgramRun;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class RealFaults : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fenk::test::freshRunFolder("fenk-faults"); }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A file of `size` bytes that takes no room on disk.
  void sparse(const std::string& name, std::uint64_t size) {
    std::ofstream(dir_ / name, std::ios::binary).close();
    fs::resize_file(dir_ / name, size);
  }
  // A headless run with FENK_KEYS=k and the settings given; the address space limited
  // unless 0 (and not at all under AddressSanitizer).
  FenkRun run(std::vector<std::string> env, std::uint64_t addressSpace = 0) {
    for (const std::string d : {"FENK_VIDEO=headless", "FENK_KEYS_TIMEOUT=5", "FENK_KEYS=k"}) {
      const std::string name = d.substr(0, d.find('=') + 1);
      if (std::none_of(env.begin(), env.end(),
                       [&](const std::string& e) { return e.rfind(name, 0) == 0; }))
        env.push_back(d);
    }
    if (fenk::test::kAddressSanitizer) addressSpace = 0;
    fenk::test::Launch launch = fenk::test::fenkLaunch(dir_, {}, env);
    launch.addressSpace_bytes = addressSpace;
    return fenk::test::runProgram(launch);
  }

  fs::path dir_;
};

TEST_F(RealFaults, InputsBeyondTheirBoundsAreRefusedAtOnceInOneShortLine) {
  write("k", "Q");
  write("tag", "<" + std::string(kMiB, 'a') + ">Q");
  sparse("huge", 100 * kMiB);
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string message;  // how the one line starts
  };
  const Case cases[] = {
      {"a script that never ends",
       {"FENK_KEYS=/dev/zero"},
       "fenk: the key script /dev/zero is larger than 2097152 bytes"},
      {"a 100 MiB script",
       {"FENK_KEYS=huge"},
       "fenk: the key script huge is larger than 2097152 bytes"},
      {"a name of a megabyte",
       {"FENK_KEYS=tag"},
       "fenk: key script tag, line 1: unknown key name <" + std::string(80, 'a') + "..."},
      {"a value with a line end",
       {"FENK_SOUND=on\n" + std::string(100000, 'x')},
       "fenk: FENK_SOUND must be on or off, not \"on\\x0Axxx"},
      {"a port entry with a line end",
       {"FENK_PORT=888=/dev/lp\n0"},
       "fenk: cannot open the parallel port /dev/lp\\x0A0: "},
      {"a font that is a FIFO", {"FENK_FONT=fifo"}, "fenk: the font fifo is not a regular file"},
      {"a port log on a FIFO that nothing reads",
       {"FENK_PORT_LOG=fifo"},
       "fenk: cannot write the port log fifo: a FIFO that nothing reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FenkRun r = run(c.env, 256 * kMiB);
    ASSERT_FALSE(r.hung) << "the run waited for ever";
    EXPECT_EQ(r.status, 2) << r.err.substr(0, 500);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err.substr(0, 500);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_LT(r.err.size(), 400u);
    EXPECT_FALSE(fs::exists(dir_ / "GORVFENK.CFG"));
  }
}

TEST_F(RealFaults, TheLargestScriptFitsInASmallAddressSpace) {
  if (fenk::test::kAddressSanitizer) GTEST_SKIP() << "no address-space limit under ASan";
  // Two million keys, of which Q ends the run at once.
  write("k", "Q" + std::string((2 * kMiB) - 1, 'x'));
  const FenkRun r = run({}, 160 * kMiB);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500) << " (signal " << r.signal << ")";
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RealFaults, ALoadTooLargeForTheMemoryLeftEndsNormally) {
  if (fenk::test::kAddressSanitizer) GTEST_SKIP() << "no address-space limit under ASan";
  write("BIG.DSC", "big\r\n 0 \r\n 5 \r\n .02 \r\n 4095 \r\n 0 \r\n");
  sparse("BIG.WAV", 1024 * kMiB);
  // The name, a key for what the load shows (an error, or the description), then Q.
  write("k", "LBIG<Enter>kkQ");
  const FenkRun r = run({}, 256 * kMiB);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 500) << " (signal " << r.signal << ")";
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err, "");  // the load reads only the bytes of its samples
  EXPECT_TRUE(fs::exists(dir_ / "GORVFENK.CFG"));
}

TEST_F(RealFaults, APortLogOnAFullDiskIsReportedOnceAndTheRunGoesOn) {
  write("k", "<Enter><Enter>Q");
  const FenkRun r = run({"FENK_PORT_LOG=/dev/full"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err,
            "fenk: the port log /dev/full could not be written (No space left on device); the "
            "accesses from here on are not logged\n");
}

TEST_F(RealFaults, APortLogWhoseReaderGoesAwayIsReportedOnceAndTheRunGoesOn) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  write("k", "<wait 500>U<wait 300><Esc>Q");  // update mode reads and writes the port
  fenk::test::RunningProgram fenk(fenk::test::fenkLaunch(
      dir_, {},
      {"FENK_VIDEO=headless", "FENK_KEYS=k", "FENK_KEYS_TIMEOUT=10", "FENK_PORT_LOG=fifo"}));
  ASSERT_TRUE(fenk.started());
  // Once the run holds the log open for writing, its reader goes away: what the run
  // writes from then on meets a pipe with no reader.
  const auto holdsTheLog = [&] {
    const fs::path proc = "/proc/" + std::to_string(fenk.pid());
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(proc / "fd", ec)) {
      if (fs::read_symlink(fd.path(), ec) != fifo) continue;
      std::ifstream info(proc / "fdinfo" / fd.path().filename());
      std::string field;
      unsigned flags = 0;
      while (info >> field && field != "flags:") {
      }
      if (info >> std::oct >> flags && (flags & O_ACCMODE) == O_WRONLY) return true;
    }
    return false;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!holdsTheLog() && !fenk.ended() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  close(reader);
  const FenkRun r = fenk.finish();
  ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err,
            "fenk: the port log fifo could not be written (Broken pipe); the accesses from here "
            "on are not logged\n");
}

TEST_F(RealFaults, AScriptKeyTheProgramNeverTakesEndsTheRunWithStatus3NamingIt) {
  // Update mode only looks for ESC; a plain scripted key is typed only at a wait.
  write("k", "U<Esc>Q");
  const FenkRun r = run({"FENK_KEYS_TIMEOUT=0.5"});
  ASSERT_FALSE(r.hung) << "the run went on for ever";
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.find("FENK terminated correctly."), std::string::npos);
  EXPECT_EQ(r.err.rfind("fenk: no key was taken for 0.5 s (FENK_KEYS_TIMEOUT): the script's next "
                        "key <Esc> is typed only when the program waits for a key",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// A signal at a chosen point of a run: the script makes a shot when the run has reached
// that point (a file appears), and for a save it makes one more into a FIFO, which holds
// the save inside its loop until the signal has been sent.
TEST_F(RealFaults, SignalsQuitAsQDoesAndASaveInProgressKeepsTheOldFiles) {
  struct Case {
    const char* name;
    const char* script;
    const char* reached;  // the file whose appearance says the run is there
    int signal;
  };
  const Case cases[] = {
      {"SIGTERM at the menu", "<shot at.png><wait 60000>Q", "at.png", SIGTERM},
      {"SIGINT at the menu", "<shot at.png><wait 60000>Q", "at.png", SIGINT},
      {"SIGHUP at the menu", "<shot at.png><wait 60000>Q", "at.png", SIGHUP},
      {"SIGINT in update mode", "U<wait 0><shot at.png>x", "at.png", SIGINT},
      {"SIGTERM during a save", "SWAVE<Enter>new one<Enter><wait 0><shot fifo>x", ".~WAVE.DSC.",
       SIGTERM},
      {"SIGHUP during a save", "SWAVE<Enter>new one<Enter><wait 0><shot fifo>x", ".~WAVE.DSC.",
       SIGHUP},
  };
  const std::string oldDsc = "old one\r\n 0 \r\n 5 \r\n .02 \r\n 4095 \r\n 0 \r\n";
  const std::string oldWav(4097, '\x55');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write("k", c.script);
    write("WAVE.DSC", oldDsc);
    write("WAVE.WAV", oldWav);
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    const auto reached = [&] {
      for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind(c.reached, 0) == 0) return true;
      return false;
    };
    fenk::test::RunningProgram fenk(fenk::test::fenkLaunch(
        dir_, {}, {"FENK_VIDEO=headless", "FENK_KEYS=k", "FENK_KEYS_TIMEOUT=100"}));
    ASSERT_TRUE(fenk.started());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reached() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(reached()) << "the run did not get there";
    fenk.signal(c.signal);
    // Whatever the run writes into the FIFO from now on is read and dropped.
    const int fifo = open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    while (!fenk.ended() && std::chrono::steady_clock::now() < end) {
      char buf[4096];
      while (read(fifo, buf, sizeof buf) > 0) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fifo);
    ASSERT_TRUE(fenk.ended()) << "the run did not end after the signal";
    const FenkRun r = fenk.finish();
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "FENK terminated correctly.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(dir_ / "GORVFENK.CFG")) << "no configuration written";
    EXPECT_EQ(fenk::test::slurp(dir_ / "WAVE.DSC"), oldDsc);
    EXPECT_EQ(fenk::test::slurp(dir_ / "WAVE.WAV"), oldWav);
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << "left behind: " << e.path();
  }
}

// A quit signal at any moment of a run, from the first instruction of the program to
// its last, ends it as Q does: status 0, with the closing text, never by the signal.
// Half the signals come at a random moment, half once the closing text is out.
TEST_F(RealFaults, AQuitSignalAtAnyMomentOfARunEndsItWithStatus0) {
  write("k", "Q");
  std::mt19937 random(20270103);
  std::uniform_int_distribution<int> delay_us(0, 12000);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int round = 0; round < 150; ++round) {
    const int sig = signals[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(sig));
    fenk::test::Launch launch =
        fenk::test::fenkLaunch(dir_, {}, {"FENK_VIDEO=headless", "FENK_KEYS=k"});
    launch.outFile = dir_ / "out.txt";
    fenk::test::RunningProgram fenk(launch);
    ASSERT_TRUE(fenk.started());
    while (!fenk::test::takesQuitSignals(fenk.pid()) && !fenk.ended()) std::this_thread::yield();
    if (round % 2 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    } else {
      while (fenk::test::slurp(dir_ / "out.txt").empty() && !fenk.ended())
        std::this_thread::yield();
    }
    fenk.signal(sig);
    const FenkRun r = fenk.finish();
    ASSERT_EQ(r.signal, 0) << "ended by the signal";
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, "FENK terminated correctly.\n");
  }
}

}  // namespace
