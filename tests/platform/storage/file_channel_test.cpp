// SPDX-License-Identifier: GPL-3.0-or-later
// The file channel's modes: reads that find the end, memory running out, the failure
// numbers of operations the channel does not allow, write-protected places, a
// deletion the host refuses.
#include "platform/storage/file_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "support/address_space.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::spit;
using test::TestRig;

// Each test builds a rig, puts host files into its folder, drives the rig's channel and compares
// the numbers gathered in rig.trapped with an expected list. A failing call adds its number there
// and returns, so the calls after it still run and one test can collect several failures in order.
// Nothing empties the list between calls, so a test that checks in stages has to clear it itself.
// The memory test runs its calls in a child process and passes the verdict back as an exit status.
TEST(FileChannel, ReadsLeaveTheTargetWhenTheFileEnds) {
  TestRig rig;
  spit(rig.dir / "C.TXT", " 5 \r\n 1.25");
  auto& f = rig.io->files;
  f.openFile("C.TXT", FileMode::Input);
  // Starting values that the file does not contain, so a read that fails but still stores
  // something shows up.
  std::int16_t a = 99, b = 99;
  state::Fixed4 t = state::Fixed4::fromRaw(7);
  std::string text = "kept";
  f.readTextField(a);
  f.readTextField(t);
  // The two fields are used up by now: this read and the two after it each report 62.
  f.readTextField(b);
  f.readTextField(text);
  f.readTextLine(text);
  f.closeFiles();
  EXPECT_EQ(a, 5);
  // Fixed4 counts ten-thousandths, so 1.25 is raw 12500.
  EXPECT_EQ(t.raw(), 12500);
  EXPECT_EQ(b, 99);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(rig.trapped, (std::vector<int>{62, 62, 62}));
}

TEST(FileChannel, BytesTooManyForTheMemoryLeftReport7) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "no address-space limit under ASan";
  TestRig rig;
  std::ostringstream lines;
  rig.io->trap.setReportStream(&lines);
  for (const char* name : {"BIG.DSC", "BIG.WAV"}) {
    spit(rig.dir / name, "");
    fs::resize_file(rig.dir / name, std::uintmax_t{1} << 30);  // takes no room on disk
  }
  // The limit would last for the rest of the process, so only a child takes it on. The child must
  // leave through _exit: returning would run the remaining tests a second time and destroy a rig
  // whose folder the parent still uses.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit status tells what went wrong: 1 no limit, 2 a text file not read in part,
    // 3 a read or write that did not report exactly 7.
    if (!test::limitAddressSpaceTo(std::uint64_t{128} << 20)) _exit(1);
    auto& f = rig.io->files;
    // A text file is read only up to its bound: its open goes through.
    f.openFile("BIG.DSC", FileMode::Input);
    if (!rig.trapped.empty() || !f.isOpen()) _exit(2);
    f.closeFiles();
    // A binary file is held as far as it is used: reading or writing 200 MiB into it
    // needs more memory than there is.
    std::int16_t word = 0;
    f.openFile("BIG.WAV", FileMode::Binary);
    // Position 209,715,200 lies inside the 1 GiB file, so the read cannot fail for finding the
    // end; only the 128 MiB limit stands in its way.
    f.readWordAt(200 << 20, word);
    f.closeFiles();
    f.openFile("NEW.WAV", FileMode::Binary);
    // The new file is empty, so here the memory is needed to extend it up to the position.
    f.writeWordAt(200 << 20, word);
    f.closeFiles();
    _exit(rig.trapped == std::vector<int>{7, 7} ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- channel modes and failure numbers --------------------------------------------------

TEST(FileChannel, OperationsTheChannelDoesNotAllowReportTheirNumbers) {
  TestRig rig;
  spit(rig.dir / "IN.TXT", "1\r\n");
  auto& f = rig.io->files;
  std::int16_t v = 0;
  struct Case {
    const char* label;
    std::function<void()> run;
    // One number for each failing call, in the order of the calls.
    std::vector<int> numbers;
  };
  const std::vector<Case> cases = {
      {"write, nothing open", [&] { f.writeTextLine(std::int16_t{1}); }, {52}},
      {"read, nothing open", [&] { f.readTextField(v); }, {52}},
      {"word, nothing open", [&] { f.readWordAt(1, v); }, {52}},
      {"bytes, nothing open", [&] { f.writeBytes("x"); }, {52}},
      {"text write on input",
       [&] {
         f.openFile("IN.TXT", FileMode::Input);
         f.writeTextLine(std::int16_t{1});
         f.writeWordAt(1, 1);
         f.closeFiles();
       },
       {54, 54}},
      {"text read on output",
       [&] {
         f.openFile("OUT.TXT", FileMode::Output);
         f.readTextField(v);
         f.readWordAt(1, v);
         f.closeFiles();
       },
       {54, 54}},
      {"second open",
       [&] {
         f.openFile("IN.TXT", FileMode::Input);
         // The refused open leaves IN.TXT open for input: the read below gets its 1, where a
         // channel switched to output would add a 54.
         f.openFile("OUT.TXT", FileMode::Output);
         EXPECT_TRUE(f.isOpen());
         f.readTextField(v);
         f.closeFiles();
       },
       {55}},
      {"position 0",
       [&] {
         // Positions count from 1, so 0 is refused for writing and reading alike.
         f.openFile("B.BIN", FileMode::Binary);
         f.writeWordAt(0, 1);
         f.readWordAt(0, v);
         f.closeFiles();
       },
       {63, 63}},
      {"input of a missing file", [&] { f.openFile("NONE.TXT", FileMode::Input); }, {53}},
      {"missing folder", [&] { f.openFile("NODIR\\X.TXT", FileMode::Output); }, {76}},
      {"missing folder, input", [&] { f.openFile("NODIR/X.TXT", FileMode::Input); }, {76}},
      {"a folder as the file",
       [&] {
         fs::create_directory(rig.dir / "D.DSC");
         f.openFile("D.DSC", FileMode::Input);
         f.openFile("D.DSC", FileMode::Output);
       },
       {75, 75}},
      {"bad names",
       [&] {
         f.openFile("", FileMode::Output);
         f.openFile("DIR\\", FileMode::Output);
         f.openFile(".HIDDEN", FileMode::Output);
         // The length is given because a plain literal would end at the zero byte and pass as the
         // good name "A".
         f.openFile(std::string("A\0B", 3), FileMode::Output);
       },
       {64, 64, 64, 64}},
      {"deleting a missing file", [&] { f.deleteFiles("NONE.TXT"); }, {53}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    rig.trapped.clear();
    c.run();
    EXPECT_EQ(rig.trapped, c.numbers);
    // A case that left the channel open would make the next case's open report 55.
    EXPECT_FALSE(f.isOpen());
  }
  EXPECT_EQ(v, 1);  // the one read that succeeded
}

TEST(FileChannel, ADeletionTheHostRefusesKeepsTheFileAndTheHostsReason) {
  // Declared before the rig so that it is destroyed after the channel that uses it.
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  auto& f = rig.io->files;
  f.useHostFiles(faulty);
  spit(rig.dir / "KEPT.WAV", "kept");
  faulty.plan().failUnlinkOf = "KEPT.WAV";
  faulty.plan().unlinkErrno = EBUSY;
  // The lower-case name finds KEPT.WAV, and the planned fault matches the stored spelling.
  f.deleteFiles("kept.wav");
  EXPECT_EQ(rig.trapped, std::vector<int>{75});
  EXPECT_EQ(rig.io->trap.lastDetail().operation, "deleting");
  // 75 also stands for other failures, such as opening a folder, so the host's own number is kept
  // beside it.
  EXPECT_EQ(rig.io->trap.lastDetail().hostErrno, EBUSY);
  EXPECT_EQ(slurp(rig.dir / "KEPT.WAV"), "kept");
}

TEST(FileChannel, WritesToAWriteProtectedPlaceReport70) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  TestRig rig;
  fs::create_directory(rig.dir / "RO");
  spit(rig.dir / "RO" / "OLD.WAV", "old");
  // The folder can still be searched but takes no new entries. OLD.WAV keeps its own mode, so the
  // refusal comes from the folder, where a staged save needs to make its temporary file.
  fs::permissions(rig.dir / "RO", fs::perms::owner_read | fs::perms::owner_exec);
  auto& f = rig.io->files;
  f.openFile("RO\\NEW.TXT", FileMode::Output);
  f.openFile("RO\\OLD.WAV", FileMode::Binary, Replace::Staged);
  EXPECT_EQ(rig.trapped, (std::vector<int>{70, 70}));
  // Entries can be deleted from the folder only once it is writable again.
  fs::permissions(rig.dir / "RO", fs::perms::owner_all);
  EXPECT_EQ(slurp(rig.dir / "RO" / "OLD.WAV"), "old");
}

}  // namespace
}  // namespace fenk::platform
