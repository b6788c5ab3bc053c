// SPDX-License-Identifier: GPL-3.0-or-later
// The print dialog: which answers choose which dump, the prompts that end it, the page
// header and message shown while printing, and what the screen looks like afterwards.
#include "print/print_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/error_trap.h"
#include "console/screen_layout.h"
#include "support/memory_printer.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::print {
namespace {

// Runs printScreen on scripted keys and a memory printer, then checks the job's bytes, the port,
// the screen, the sounds and the notices. The keys are queued before the call, because printScreen
// returns only when the dialog and its dump are over. What stands on the screen only while
// printing is therefore caught by WatchingOutput, which copies it as the port opens and passes the
// job on to its MemoryOutput. Tests that walk a table of dialogs build a fresh rig and sink for
// each row, so that keys, sounds and error state do not leak into the next. The last test goes
// through the rig's own file channel instead.
const std::string kEsc(1, '\x1b');

// A memory printer that notes the screen at the moment the dump opens its port.
class WatchingOutput final : public DumpOutput {
 public:
  explicit WatchingOutput(test::TestRig& rig) : rig_(rig), sink(rig.io->trap) {}
  void openPort(std::string_view name) override {
    // The copies come before the sink's own open, so they are there even if that open fails. The
    // pages are copied by value because the dialog draws on them again after the dump.
    headerRow = rig_.rowText(35);
    messageRow = rig_.rowText(43);
    const std::uint8_t* page0 = rig_.screen().model().pageData(0);
    picture.assign(page0, page0 + 640 * 350);
    const std::uint8_t* page1 = rig_.screen().model().pageData(1);
    // Text row 35 starts at pixel row (35 - 1) * 8 = 272, and a page holds 640 bytes per pixel
    // row, one for each pixel.
    page1Row35.assign(page1 + 272 * 640, page1 + 280 * 640);
    sink.openPort(name);
  }
  void writeBytes(std::string_view bytes) override { sink.writeBytes(bytes); }
  void closeFiles() override { sink.closeFiles(); }

  test::TestRig& rig_;
  test::MemoryOutput sink;
  std::string headerRow, messageRow;
  std::vector<std::uint8_t> picture;     // page 0
  std::vector<std::uint8_t> page1Row35;  // pixel rows 272 … 279 of page 1
};

std::string trimmed(const std::string& row) {
  // On a blank row find_first_not_of gives npos, which substr would answer with out_of_range; the
  // min turns it into the row's size, and the result is empty.
  return row.substr(std::min(row.find_first_not_of(' '), row.size()));
}

TEST(HeaderDate, DayMonthNameAndYear) {
  const struct {
    const char* dateText;
    const char* header;
  } cases[] = {{"01-05-2026", "05-JAN-2026"},
               {"09-30-1999", "30-SEP-1999"},
               {"12-21-2026", "21-DEC-2026"},
               {"02-01-2000", "01-FEB-2000"},
               {"13-01-2026", "01-\?\?\?-2026"},
               {"1-5-2026", "1-5-2026"}};  // no date of the form: kept as it is
  for (const auto& c : cases) EXPECT_EQ(headerDate(c.dateText), c.header) << c.dateText;
}

struct PrintDialog : ::testing::Test {
  test::TestRig rig;
  // Must stay below rig: it keeps a reference to rig and hands rig's trap to its sink, and members
  // are built in order of declaration and destroyed in reverse.
  WatchingOutput out{rig};

  void run(std::initializer_list<std::string> keys) {
    rig.keys(keys);
    printScreen(rig.s, *rig.io, out);
  }
  const std::string& job() const { return out.sink.bytes; }
};

// Resolution keys 1 to 4 pick 75, 100, 150 and 300 dpi; 5 and Escape fall back to 150. At the row
// gap question only y and Y give +0Y, while n, Escape, Return and x give +1Y. So Escape takes the
// default at these two questions, though it ends the dialog at the printer and port prompts.
TEST_F(PrintDialog, AnswersChooseTheDumpItsSettingsAndThePort) {
  const struct {
    std::vector<std::string> keys;
    std::string start;    // the first bytes of the job
    const char* rowMove;  // the vertical move after each raster row, "" for the Epson job
    const char* port;
  } cases[] = {
      {{"1", "1", "y", "1"}, kEsc + "*t 75R", "*p+0Y", "LPT1"},
      {{"1", "2", "Y", "2"}, kEsc + "*t 100R", "*p+0Y", "LPT2"},
      {{"1", "3", "n", "3"}, kEsc + "*t 150R", "*p+1Y", "LPT3"},
      {{"1", "5", "N", "1"}, kEsc + "*t 150R", "*p+1Y", "LPT1"},
      {{"1", kEsc, kEsc, "1"}, kEsc + "*t 150R", "*p+1Y", "LPT1"},
      {{"1", "4", "x", "1"}, kEsc + "*t 300R", "*p+1Y", "LPT1"},
      {{"1", "1", "\r", "2"}, kEsc + "*t 75R", "*p+1Y", "LPT2"},
      // Every other printer type is the Epson, which asks no more questions.
      {{"2", "1"}, kEsc + "A\x08", "", "LPT1"},
      {{"x", "3"}, kEsc + "A\x08", "", "LPT3"},
      {{"\r", "2"}, kEsc + "A\x08", "", "LPT2"},
      {{"Y", "1"}, kEsc + "A\x08", "", "LPT1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys[0] + " " + c.keys[1]);
    test::TestRig fresh;
    WatchingOutput sink(fresh);
    for (const auto& k : c.keys) fresh.io->keys.pushKey(k);
    printScreen(fresh.s, *fresh.io, sink);
    const std::string& bytes = sink.sink.bytes;
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    if (*c.rowMove) {
      // A raster row is 11 bytes of head, 70 of data, 4 that end the raster and 1 escape, which is
      // 86 bytes before the five of the vertical move.
      EXPECT_EQ(bytes.substr(c.start.size() + 86, 5), c.rowMove);
    }
    // The LaserJet job is 640 rows of 91 bytes plus a form feed and the resolution command: 58240
    // + 1 + 7 = 58248 at 75 dpi, and one more where the resolution has three digits.
    EXPECT_EQ(bytes.size(), *c.rowMove ? (c.start.size() == 7 ? 58248u : 58249u) : 48017u);
    EXPECT_EQ(sink.sink.portName, c.port);
    EXPECT_EQ(fresh.io->keys.waitingCount(), 0u);
  }
}

TEST_F(PrintDialog, PromptsThatEndTheDialogDrawAndPrintNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {kEsc}, {"2", kEsc}, {"2", "4"}, {"2", "0"}, {"1", "1", "y", kEsc}, {"1", "4", "n", "x"}};
  for (const auto& keys : cases) {
    SCOPED_TRACE(keys.size());
    test::TestRig fresh;
    WatchingOutput sink(fresh);
    fresh.screen().moveCursor(35, 1);
    fresh.screen().printText("MENU ROW");
    for (const auto& k : keys) fresh.io->keys.pushKey(k);
    printScreen(fresh.s, *fresh.io, sink);
    EXPECT_EQ(sink.sink.opens, 0);
    EXPECT_TRUE(sink.sink.bytes.empty());
    // The header row must not be cleared until a valid port has been chosen, so a dialog that is
    // given up at the last prompt still leaves the old text.
    EXPECT_EQ(fresh.rowText(35), "MENU ROW");
    EXPECT_EQ(fresh.rowText(43), "");
    EXPECT_TRUE(fresh.sound->events.empty());
    // No dump ran that could have swallowed spare keys, so an empty queue means the prompts
    // themselves read each one.
    EXPECT_EQ(fresh.io->keys.waitingCount(), 0u);
  }
}

TEST_F(PrintDialog, HeaderAndMessageStandWhileTheDumpRuns) {
  // The 50 after second 32 is rounded into the shown time, which is why the header below says
  // 14:05:33.
  rig.time->time = {2027, 1, 5, 14, 5, 32, 50};
  run({"1", "2", "n", "1"});
  // Nine blanks put the date in columns 10 to 26, and thirteen more put the time in columns 40 to
  // 54. The colour test below relies on the same columns.
  EXPECT_EQ(out.headerRow,
            std::string(9, ' ') + "DATE :05-JAN-2027" + std::string(13, ' ') + "TIME : 14:05:33");
  EXPECT_EQ(trimmed(out.messageRow), "Printing to HP LaserJet at 100 DPI resolution...");

  test::TestRig other;
  WatchingOutput epson(other);
  other.keys({"2", "3"});
  printScreen(other.s, *other.io, epson);
  EXPECT_EQ(trimmed(epson.messageRow), "Printing to EPSON/IBM Compatible...");
  EXPECT_EQ(epson.headerRow.substr(9, 17), "DATE :21-DEC-2026");
}

TEST_F(PrintDialog, HeaderRowIsClearedAndWrittenInKeyColourOnPage0Only) {
  // Row 35 (pixel rows 272 … 279) full of graphics on both pages before the dialog.
  for (int page = 0; page <= 1; ++page) {
    rig.screen().setScreenPages(page, 0);
    for (int y = 272; y < 280; ++y)
      for (int x = 0; x < 640; ++x) rig.screen().model().plot(x, y, 3);
  }
  rig.screen().setScreenPages(0, 0);
  run({"2", "1"});
  // An empty picture means the port was never opened; stopping here keeps the indexing below
  // inside the vector.
  ASSERT_EQ(out.picture.size(), 640u * 350u);
  std::set<int> inText, besideText;  // colours in columns 10 … 26 and 40 … 54, and elsewhere
  for (int y = 272; y < 280; ++y)
    for (int x = 0; x < 640; ++x) {
      const int column = x / 8 + 1;
      const bool text = (column >= 10 && column <= 26) || (column >= 40 && column <= 54);
      (text ? inText : besideText).insert(out.picture[static_cast<std::size_t>(y * 640 + x)]);
    }
  // The 0 among the text is the background around the glyphs. Both sets are compared exactly, so a
  // single pixel of the old graphics left beside the text fails the test.
  EXPECT_EQ(inText, (std::set<int>{0, rig.s.colours.keyColour}));
  EXPECT_EQ(besideText, std::set<int>{0});
  // Page 1 is left alone until the menu is redrawn on both pages after the dump.
  EXPECT_EQ(out.page1Row35, std::vector<std::uint8_t>(640 * 8, 3));
}

TEST_F(PrintDialog, AfterTheDumpRow35ShowsTheMenuAndTheMessageLineIsEmpty) {
  test::TestRig reference;
  // The expected row 35 is drawn by drawMenuPanel on an untouched rig, so a change to the menu's
  // wording needs no change here.
  console::drawMenuPanel(reference.s, *reference.io);
  // The fifth key of the first list is not an answer: the LaserJet dump reads it and stops after
  // one raster row. A dump cut short must clean up and beep just as a complete one does.
  for (auto keys :
       {std::vector<std::string>{"1", "1", "y", "1", kEsc}, std::vector<std::string>{"2", "2"}}) {
    test::TestRig fresh;
    WatchingOutput sink(fresh);
    for (const auto& k : keys) fresh.io->keys.pushKey(k);
    printScreen(fresh.s, *fresh.io, sink);
    EXPECT_EQ(fresh.rowText(35), reference.rowText(35));
    EXPECT_EQ(fresh.rowText(43), "");
    EXPECT_EQ(fresh.sound->events, std::vector<std::string>{"beep"});
    EXPECT_FALSE(sink.sink.isOpen);
  }
}

TEST_F(PrintDialog, PrinterFailingMidDumpIsReportedAndTheDialogEndsAsUsual) {
  const struct {
    std::vector<std::string> keys;
    int reports;
    state::Flag errorFlagAfter;
  } cases[] = {
      // The Epson dump stops at once: one report.
      {{"2", "1"}, 1, state::kTrue},
      // The LaserJet dump still tries the form feed: a second report; its flag is cleared.
      {{"1", "1", "y", "1"}, 2, state::kFalse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reports);
    test::TestRig fresh;
    int reports = 0;
    // The program's own trap, with a user who answers its message with a key.
    fresh.io->trap.install([&](int n) {
      ++reports;
      // Queued only now, because a key pushed before the run would be taken by a prompt or read by
      // the LaserJet dump.
      fresh.io->keys.pushKey("k");
      app::errorTrap(fresh.s, *fresh.io, n);
    });
    WatchingOutput sink(fresh);
    // Byte 20000 lies inside both jobs. In the LaserJet job it is 20000 - 7 = 219 * 91 + 64, so
    // the write fails among the data bytes of raster row 219.
    sink.sink.failFromByte(20000, platform::err::kOutOfPaper);
    for (const auto& k : c.keys) fresh.io->keys.pushKey(k);
    printScreen(fresh.s, *fresh.io, sink);
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(fresh.s.lastError, 27);
    EXPECT_EQ(fresh.s.errorFlag, c.errorFlagAfter);
    EXPECT_EQ(sink.sink.bytes.size(), 20000u);
    EXPECT_FALSE(sink.sink.isOpen);
    EXPECT_TRUE(fresh.notices->empty()) << "a failed printout is no printout";
    EXPECT_EQ(fresh.rowText(43), "");
    // The trap's beep for each report, then the dialog's.
    EXPECT_EQ(fresh.sound->events,
              std::vector<std::string>(static_cast<std::size_t>(c.reports) + 1, "beep"));
  }
}

// A relative route is joined to the directory given, an absolute one stands as it is. A path under
// /dev is "sent to", a leading bar means "piped to", and a control byte is spelled out as \x01 so
// that it never reaches the notice raw.
TEST(PrintoutNotice, SaysWhereTheRouteTookThePrintout) {
  const struct {
    const char* route;
    const char* notice;
  } cases[] = {
      {"LPT1.PRN", "LPT1 printout added to /home/u/FENK/LPT1.PRN"},
      {"jobs/a b.prn", "LPT1 printout added to /home/u/FENK/jobs/a b.prn"},
      {"/var/spool/fenk.prn", "LPT1 printout added to /var/spool/fenk.prn"},
      {"/dev/usb/lp0", "LPT1 printout sent to /dev/usb/lp0"},
      {"|lp -d office", "LPT1 printout piped to lp -d office"},
      {"bad\x01name", "LPT1 printout added to /home/u/FENK/bad\\x01name"},
  };
  for (const auto& c : cases) EXPECT_EQ(printoutNotice("LPT1", c.route, "/home/u/FENK"), c.notice);
}

TEST(PrintThroughTheChannel, JobsLandInTheDefaultRouteOneAfterAnother) {
  test::TestRig rig;
  // A trial open: if it traps, the channel cannot take a printer name and the test is skipped
  // rather than failed.
  rig.io->files.openFile("LPT1", platform::FileMode::Binary);
  const bool routed = rig.trapped.empty();
  rig.io->files.closeFiles();
  if (!routed) GTEST_SKIP() << "the file channel does not reach the printers yet";
  rig.keys({"2", "1"});
  printScreen(rig.s, *rig.io);
  rig.keys({"1", "1", "y", "1"});
  printScreen(rig.s, *rig.io);
  EXPECT_TRUE(rig.trapped.empty());
  const std::string where =
      "LPT1 printout added to " + (std::filesystem::current_path() / "LPT1.PRN").string();
  EXPECT_EQ(*rig.notices, (std::vector<std::string>{where, where}));
  const std::string job = test::slurp(rig.dir / "LPT1.PRN");
  // The exact sum shows that the second job was appended to the first and that the trial open left
  // no bytes behind.
  ASSERT_EQ(job.size(), 48017u + 58248u);
  EXPECT_EQ(job.substr(0, 3), kEsc + "A\x08");
  EXPECT_EQ(job.substr(48017, 7), kEsc + "*t 75R");
}

}  // namespace
}  // namespace fenk::print
