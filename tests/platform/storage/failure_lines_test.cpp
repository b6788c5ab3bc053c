// SPDX-License-Identifier: GPL-3.0-or-later
// The lines on standard error that name a failure's file: each failing file or printer
// step hands the trap its operation, its file or route and the host's reason, and a
// trap that reports on standard error writes them as one line per failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>

#include "files/files_fixture.h"
#include "platform/storage/file_channel.h"
#include "platform/trap.h"
#include "support/faulty_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::spit;

// A rig whose trap records the numbers and writes its lines into `lines`.
struct LinesRig {
  // Declared first so that it is destroyed last: the channel inside rig is told to use it.
  test::FaultyFiles faulty{test::FaultPlan{}};
  test::TestRig rig;
  std::ostringstream lines;
  // Refers into rig and so has to be declared after it.
  FileChannel& f = rig.io->files;
  // The handler keeps this pointer, so a LinesRig must stay where it was built.
  LinesRig() {
    f.useHostFiles(faulty);
    // The handler returns normally, so the failed call goes on to its end and a case can make
    // further calls, collecting several numbers.
    rig.io->trap.install(
        [this](int n) {
          rig.trapped.push_back(n);
          rig.s.errorFlag = state::kTrue;
        },
        TrapReports::OnStandardError);
    rig.io->trap.setReportStream(&lines);
  }
};

TEST(FailureLines, NameTheOperationTheFileAndTheReason) {
  struct Case {
    const char* label;
    std::function<void(LinesRig&)> run;
    std::vector<int> numbers;
    std::string lines;
  };
  const std::string longFolder(200, 'd');
  const std::vector<Case> cases = {
      {"a save that fills the disk",
       [](LinesRig& r) {
         // 150 words make 300 bytes against a limit of 100. However many writes come after the
         // disk is full, the number and the line are expected once.
         r.faulty.plan().diskFullAfterBytes = 100;
         r.f.openFile("sine.wav", FileMode::Binary, Replace::Staged);
         for (int k = 1; k <= 300; k += 2) r.f.writeWordAt(k, 0);
         r.f.closeFiles();
       },
       {61},
       "fenk: saving SINE.WAV: No space left on device\n"},
      {"a flush that fails",
       [](LinesRig& r) {
         // The failure comes up when the staged file is closed, before any commit is asked for.
         r.faulty.plan().fsyncErrno = EIO;
         r.f.openFile("A.TXT", FileMode::Output, Replace::Staged);
         r.f.closeFiles();
       },
       {57},
       "fenk: saving A.TXT: Input/output error\n"},
      {"a rename that fails names the file it was to replace",
       [](LinesRig& r) {
         // Here closing succeeds and the commit fails. The line must give the name the user knows,
         // not the temporary one being renamed.
         r.faulty.plan().renameErrno = EXDEV;
         r.f.openFile("A.TXT", FileMode::Output, Replace::Staged);
         r.f.closeFiles();
         r.f.commitStaged();
       },
       {75},
       "fenk: saving A.TXT: Invalid cross-device link\n"},
      {"a save while another fenk keeps the folder's lock",
       [](LinesRig& r) {
         r.faulty.plan().lockErrno = EWOULDBLOCK;
         r.f.openFile("A.TXT", FileMode::Output, Replace::Staged);
         r.f.discardStaged();
       },
       {75},
       "fenk: saving A.TXT: another fenk or program holds the save lock of the folder $DIR\n"},
      {"a pair whose names are links into two folders",
       [](LinesRig& r) {
         fs::create_directory(r.rig.dir / "X");
         fs::create_directory(r.rig.dir / "Y");
         // Both links point to files that do not exist yet. What counts is the folder a link leads
         // to: the links lie side by side, but their targets are in X and Y.
         fs::create_symlink("X/p.dsc", r.rig.dir / "P.DSC");
         fs::create_symlink("Y/p.wav", r.rig.dir / "P.WAV");
         r.f.openFile("P.DSC", FileMode::Output, Replace::Staged);
         r.f.closeFiles();
         r.f.openFile("P.WAV", FileMode::Binary, Replace::Staged);
         // The second open has failed already; the single number expected shows that this commit
         // reports nothing further.
         r.f.commitStaged();
       },
       {75},
       "fenk: saving P.WAV: the files saved together would lie in two folders\n"},
      {"an open that fails, and the reads on the channel it left closed: the first follows "
       "from it and says nothing more",
       [](LinesRig& r) {
         // The trap still gets a number for each of the three failures; only the line of the first
         // read is left out. closeFiles ends that link to the failed open, so the second read is
         // reported as a failure of its own.
         r.faulty.plan().failOpenOf = "CFG";
         spit(r.rig.dir / "G.CFG", " 1 \r\n");
         r.f.openFile("g.cfg", FileMode::Input);
         std::int16_t v = 0;
         r.f.readTextField(v);
         r.f.closeFiles();
         r.f.readTextField(v);
       },
       {70, 52, 52},
       "fenk: reading G.CFG: Permission denied\n"
       "fenk: reading: no file is open\n"},
      {"a read past the end",
       [](LinesRig& r) {
         spit(r.rig.dir / "SHORT.DSC", "text\r\n");
         r.f.openFile("SHORT.DSC", FileMode::Input);
         std::string text;
         std::int16_t v = 0;
         // Consumes the only line, which leaves the field read below with nothing but the end of
         // the file.
         r.f.readTextLine(text);
         r.f.readTextField(v);
         r.f.closeFiles();
       },
       {62},
       "fenk: reading SHORT.DSC: the file ends before the value to be read\n"},
      {"a file that is not there, a folder, a missing folder",
       [](LinesRig& r) {
         fs::create_directory(r.rig.dir / "SUB");
         r.f.openFile("NONE.DSC", FileMode::Input);
         r.f.openFile("sub", FileMode::Input);
         // The drive letter is dropped and the backslashes become slashes, which is how
         // /nope/X.ASC gets into the expected line.
         r.f.openFile("c:\\nope\\X.ASC", FileMode::Output, Replace::Staged);
         r.f.discardStaged();
       },
       {53, 75, 76},
       "fenk: reading NONE.DSC: No such file or directory\n"
       "fenk: reading SUB: it is a folder\n"
       "fenk: saving /nope/X.ASC: a folder in the name does not exist\n"},
      {"a deletion and a listing that find nothing",
       [](LinesRig& r) {
         r.f.deleteFiles("GONE.WAV");
         r.f.listFolder("*.WAV");
       },
       {53, 53},
       "fenk: deleting GONE.WAV: no such file\n"
       "fenk: listing *.WAV: no file or folder here matches\n"},
      {"operations the channel does not allow",
       [](LinesRig& r) {
         r.f.openFile("A.TXT", FileMode::Output);
         // The refused open leaves A.TXT on the channel, so the word written next is reported
         // against A.TXT and not B.TXT.
         r.f.openFile("B.TXT", FileMode::Input);
         r.f.writeWordAt(1, 0);
         r.f.closeFiles();
         std::int16_t word = 0;
         r.f.openFile("B.BIN", FileMode::Binary);
         // Byte positions count from 1, so 0 is refused before the empty file's length could
         // matter.
         r.f.readWordAt(0, word);
         r.f.closeFiles();
       },
       {55, 54, 63},
       "fenk: reading B.TXT: another file is still open on the channel\n"
       "fenk: writing A.TXT: the file is open for writing text\n"
       "fenk: reading B.BIN: a byte position below 1\n"},
      {"a printer route",
       [](LinesRig& r) {
         // The second route belongs to LPT2. /dev/full is the Linux device on which each write
         // fails for lack of space, so no fault plan is needed.
         PrinterDevices printers({"", "/dev/full", ""});
         // This local channel hides the rig's own but shares its trap, so its number and line
         // arrive in the same place.
         FileChannel f(r.rig.io->trap, printers);
         f.openFile("LPT2", FileMode::Binary);
         f.writeBytes(std::string(100, 'x'));
         f.closeFiles();
       },
       {27},
       "fenk: printing to LPT2 (/dev/full): No space left on device\n"},
      {"names with bytes that do not print, and long names, are escaped and cut",
       [&longFolder](LinesRig& r) {
         r.f.openFile("A\x01\x7f\\B\\X.TXT", FileMode::Output);
         // The folder's 200 bytes, a slash and X.TXT make 206. The line shows the first 80 and
         // then gives the full length.
         r.f.openFile(longFolder + "\\X.TXT", FileMode::Output);
       },
       {76, 76},
       "fenk: writing A\\x01\\x7F/B/X.TXT: a folder in the name does not exist\n"
       "fenk: writing " +
           longFolder.substr(0, 80) + "... (206 bytes): a folder in the name does not exist\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh rig for each case keeps fault plans, files and recorded numbers from reaching the
    // next one.
    auto r = std::make_unique<LinesRig>();
    c.run(*r);
    EXPECT_EQ(r->rig.trapped, c.numbers);
    std::string lines = c.lines;
    // The test folder's path is known only once the rig exists, so the expected text carries a
    // four-character mark that is replaced here.
    if (const auto at = lines.find("$DIR"); at != std::string::npos)
      lines.replace(at, 4, r->rig.dir.string());
    EXPECT_EQ(r->lines.str(), lines);
  }
}

TEST(FailureLines, OnlyATrapThatReportsWritesThemAndAFailureInsideItsHandlerWritesNone) {
  Trap trap;
  std::ostringstream lines;
  trap.setReportStream(&lines);
  int handled = 0;
  // Installed without a report mode: the handler runs, but the stream set above stays empty.
  trap.install([&](int) { ++handled; });
  trap.fail(61, {"saving", "A.WAV", ENOSPC, {}});
  EXPECT_EQ(lines.str(), "");
  // The detail is kept even when no line is written, so other code can still ask what failed.
  EXPECT_EQ(trap.lastDetail().subject, "A.WAV");
  trap.install(
      [&](int n) {
        ++handled;
        // Fails again while the first failure is being handled. The handler is entered a second
        // time with 5, but the cursor's detail must not appear among the lines.
        if (n == 61) trap.fail(5, {"moving the text cursor", {}, 0, "off the grid"});
      },
      TrapReports::OnStandardError);
  trap.fail(61, {"saving", "A.WAV", ENOSPC, {}});
  // A failure without detail falls back to its bare number. It also shows that reporting works
  // again once the nested failure is over.
  trap.fail(5);
  EXPECT_EQ(lines.str(), "fenk: saving A.WAV: No space left on device\nfenk: error 5\n");
  // One call from the silent trap, two from 61 with the 5 nested in it, and one from the last 5
  // make four.
  EXPECT_EQ(handled, 4);
}

}  // namespace
}  // namespace fenk::platform
