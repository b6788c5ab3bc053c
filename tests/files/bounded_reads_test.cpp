// SPDX-License-Identifier: GPL-3.0-or-later
// Files read with a bound: a load reads no more of a sample file than the samples it
// can use (bufferLast + 2 bytes), so that a huge or sparse file costs neither memory
// nor time, and a configuration or description file is read up to 64 KiB, a longer
// one as if it ended there, with one line on standard error.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/config_file.h"
#include "files/files_fixture.h"
#include "files/waveform_files.h"
#include "support/address_space.h"
#include "support/faulty_files.h"
#include "support/test_platform.h"

namespace fenk::files {
namespace {

namespace fs = std::filesystem;
using test::keysAtWaits;
using test::spit;
using test::TestRig;
using test::typed;

using test::kAddressSanitizer;

// `head` followed by zeros up to `size` bytes, which take no room on the disk.
void sparseFile(const fs::path& p, const std::string& head, std::uintmax_t size) {
  spit(p, head);
  fs::resize_file(p, size);
}

std::string description(int bufferLast) {
  return "wave\r\n 1 \r\n 1 \r\n .001 \r\n " + std::to_string(bufferLast) + " \r\n 0 \r\n";
}

std::string ramp(std::size_t n) {
  std::string bytes;
  for (std::size_t k = 0; k < n; ++k) bytes += static_cast<char>(k * 7 & 255);
  return bytes;
}

void load(TestRig& rig, const std::string& name) {
  keysAtWaits(rig, typed({name, "\r", "k"}));
  loadWaveform(rig.s, *rig.io);
}

TEST(BoundedReads, ALoadReadsNoMoreOfTheSampleFileThanItsSamples) {
  const struct {
    int bufferLast;
    std::uintmax_t fileSize;
    std::int64_t read;
  } cases[] = {
      {32766, std::uintmax_t{64} << 20, 32768},  // a large sparse file: bufferLast + 2
      {4095, std::uintmax_t{64} << 20, 4097},
      {4095, 4097, 4097},  // exactly what the samples take
      {4095, 100, 100},    // a short file: all of it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bufferLast) + " of " + std::to_string(c.fileSize));
    test::FaultyFiles faulty{test::FaultPlan{}};
    TestRig rig;
    rig.io->files.useHostFiles(faulty);
    spit(rig.dir / "W.DSC", description(c.bufferLast));
    const std::string head =
        ramp(static_cast<std::size_t>(std::min<std::uintmax_t>(c.fileSize, 40000)));
    sparseFile(rig.dir / "W.WAV", head, c.fileSize);
    load(rig, "W");
    EXPECT_EQ(faulty.bytesReadFrom("W.WAV"), c.read);
    EXPECT_TRUE(rig.trapped.empty());
    const auto stored = static_cast<std::size_t>(std::min<std::int64_t>(c.read, c.bufferLast + 1));
    EXPECT_EQ(std::string(rig.s.ch1Samples.begin(),
                          rig.s.ch1Samples.begin() + static_cast<std::ptrdiff_t>(stored)),
              head.substr(0, stored));
  }
}

TEST(BoundedReads, A4GiBSampleFileLoadsWithinAFewMegabytes) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than any limit";
  TestRig rig;
  spit(rig.dir / "BIG.DSC", description(32766));
  sparseFile(rig.dir / "BIG.WAV", ramp(32768), std::uintmax_t{4} << 30);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit status says what went wrong: 1 no limit, 2 a failure reported, 3 wrong samples.
    if (!test::limitAddressSpaceTo(std::uint64_t{64} << 20)) _exit(1);
    load(rig, "BIG");
    if (!rig.trapped.empty()) _exit(2);
    const std::string samples(rig.s.ch1Samples.begin(), rig.s.ch1Samples.end());
    _exit(samples == ramp(32767) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BoundedReads, TextFilesAreReadUpTo64KiBAndALongerOneAsIfItEndedThere) {
  const std::string notice =
      " the file holds more than 65536 bytes, more than any text file "
      "of fenk's; only those are read\n";
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  std::ostringstream lines;
  rig.io->trap.setReportStream(&lines);
  rig.io->files.useHostFiles(faulty);

  // A description file of 100 MiB: its six lines are read, and 64 KiB and a byte of it.
  sparseFile(rig.dir / "BIG.DSC", "big\r\n 0 \r\n 5 \r\n .5 \r\n 4095 \r\n-1 \r\n", 100 << 20);
  keysAtWaits(rig, typed({"BIG\r", "k"}));
  loadWaveform(rig.s, *rig.io);
  EXPECT_EQ(rig.s.current, (state::ChannelSettings{5, state::Fixed4::fromRaw(5000), 4095, -1}));
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(faulty.bytesReadFrom("BIG.DSC"), 65537);
  EXPECT_EQ(lines.str(), "fenk: reading BIG.DSC:" + notice);

  // A description line of 10 MiB: the file ends, as read, inside it, so each setting is
  // missing as in a file cut short there (62 for each).
  lines.str("");
  spit(rig.dir / "LONG.DSC",
       std::string(10 << 20, 'x') + "\r\n 0 \r\n 5 \r\n .5 \r\n 4095 \r\n-1 \r\n");
  keysAtWaits(rig, typed({"LONG\r", "k"}));
  loadWaveform(rig.s, *rig.io);
  EXPECT_EQ(rig.trapped, (std::vector<int>{62, 62, 62, 62, 62}));
  EXPECT_EQ(lines.str(), "fenk: reading LONG.DSC:" + notice);

  // A file of exactly 64 KiB is read whole, without a word.
  lines.str("");
  rig.trapped.clear();
  std::string exact = "exact\r\n 1 \r\n 2 \r\n .5 \r\n 4095 \r\n 0 \r\n";
  exact += std::string(65536 - exact.size(), ' ');
  spit(rig.dir / "EXACT.DSC", exact);
  keysAtWaits(rig, typed({"EXACT\r", "k"}));
  loadWaveform(rig.s, *rig.io);
  EXPECT_EQ(rig.s.current, (state::ChannelSettings{2, state::Fixed4::fromRaw(5000), 4095, 0}));
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(lines.str(), "");

  // The configuration file at start-up.
  sparseFile(rig.dir / "GORVFENK.CFG", " 632 \r\n 0 \r\n-1 \r\n 10 \r\n 2 \r\n 8191 \r\n-1 \r\n",
             100 << 20);
  loadConfiguration(rig.s, *rig.io);
  EXPECT_EQ(rig.s.portBase, 632);
  EXPECT_EQ(rig.s.current, (state::ChannelSettings{10, state::Fixed4::fromRaw(20000), 8191, -1}));
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(lines.str(), "fenk: reading GORVFENK.CFG:" + notice);
}

}  // namespace
}  // namespace fenk::files
