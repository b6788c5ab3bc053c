// The file channel: text forms byte by byte, the field-reading rules, words at byte
// positions, DOS names on the host, staged replacement under faults, failure numbers.
#include "platform/storage/file_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "platform/storage/dos_names.h"
#include "platform/storage/host_files.h"
#include "platform/storage/text_forms.h"
#include "support/address_space.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::TestRig;

using test::entries;
using test::slurp;
using test::spit;

// --- text forms -------------------------------------------------------------------

TEST(TextLines, EachItemKindHasItsByteForm) {
  struct Case {
    std::function<void(FileChannel&)> write;
    std::string bytes;
  };
  const auto fx = [](std::int64_t raw) { return state::Fixed4::fromRaw(raw); };
  const std::vector<std::pair<std::string, Case>> cases = {
      {"int 5", {[](FileChannel& f) { f.writeTextLine(std::int16_t{5}); }, " 5 \r\n"}},
      {"int -1", {[](FileChannel& f) { f.writeTextLine(std::int16_t{-1}); }, "-1 \r\n"}},
      {"int 32766", {[](FileChannel& f) { f.writeTextLine(std::int16_t{32766}); }, " 32766 \r\n"}},
      {"int -32768",
       {[](FileChannel& f) { f.writeTextLine(std::int16_t{-32768}); }, "-32768 \r\n"}},
      {"fixed .001", {[&](FileChannel& f) { f.writeTextLine(fx(10)); }, " .001 \r\n"}},
      {"fixed .02", {[&](FileChannel& f) { f.writeTextLine(fx(200)); }, " .02 \r\n"}},
      {"fixed .5", {[&](FileChannel& f) { f.writeTextLine(fx(5000)); }, " .5 \r\n"}},
      {"fixed 1", {[&](FileChannel& f) { f.writeTextLine(fx(10000)); }, " 1 \r\n"}},
      {"fixed 1.5", {[&](FileChannel& f) { f.writeTextLine(fx(15000)); }, " 1.5 \r\n"}},
      {"fixed 0", {[&](FileChannel& f) { f.writeTextLine(fx(0)); }, " 0 \r\n"}},
      {"fixed 1000", {[&](FileChannel& f) { f.writeTextLine(fx(10000000)); }, " 1000 \r\n"}},
      {"fixed -.25", {[&](FileChannel& f) { f.writeTextLine(fx(-2500)); }, "-.25 \r\n"}},
      {"fixed -1.0001", {[&](FileChannel& f) { f.writeTextLine(fx(-10001)); }, "-1.0001 \r\n"}},
      {"fixed max",
       {[&](FileChannel& f) { f.writeTextLine(fx(INT64_MAX)); }, " 922337203685477.5807 \r\n"}},
      {"fixed min",
       {[&](FileChannel& f) { f.writeTextLine(fx(INT64_MIN)); }, "-922337203685477.5808 \r\n"}},
      {"string",
       {[](FileChannel& f) { f.writeTextLine(std::string_view("a, \"b\"")); }, "a, \"b\"\r\n"}},
      {"empty string", {[](FileChannel& f) { f.writeTextLine(std::string_view()); }, "\r\n"}},
  };
  TestRig rig;
  for (const auto& [label, c] : cases) {
    SCOPED_TRACE(label);
    rig.io->files.openFile("T.TXT", FileMode::Output);
    c.write(rig.io->files);
    rig.io->files.closeFiles();
    EXPECT_EQ(slurp(rig.dir / "T.TXT"), c.bytes);
  }
  EXPECT_TRUE(rig.trapped.empty());
}

// --- field reading ------------------------------------------------------------------

struct FieldCase {
  const char* label;
  std::string data;
  FieldKind kind;
  std::vector<std::optional<std::string>> fields;  // nullopt: the read finds the end
};

TEST(FieldReading, FollowsTheFieldRules) {
  using K = FieldKind;
  const std::optional<std::string> end;
  const std::vector<FieldCase> cases = {
      {"integer lines", " 888 \r\n 1 \r\n", K::Number, {"888", "1", end}},
      {"number ends at comma", "12,34\r\n", K::Number, {"12", "34", end}},
      {"space then comma is one separator", "12 , 34", K::Number, {"12", "34", end}},
      {"space then other text starts the next field", "5 x", K::Number, {"5", "x", end}},
      {"lone LF ends a line", " 1 \n 2 \n", K::Number, {"1", "2", end}},
      {"LF right after a number", "1\n2", K::Number, {"1", "2", end}},
      {"last line without CR LF", " 5 \r\n 7", K::Number, {"5", "7", end}},
      {"blank line is an empty field", "\r\n5", K::Number, {"", "5", end}},
      {"leading TABs and spaces", " \t 7", K::Number, {"7", end}},
      {"only blanks", "   ", K::Number, {end}},
      {"nothing", "", K::Number, {end}},
      {"string ends at comma", "a,b\r\n", K::String, {"a", "b", end}},
      {"string keeps inner spaces, loses trailing",
       "  ab c   \r\nx",
       K::String,
       {"ab c", "x", end}},
      {"quoted string keeps its comma", "\"a,b\" , x\r\n", K::String, {"a,b", "x", end}},
      {"quoted string spans lines", "\"l1\r\nl2\"\r\n5", K::String, {"l1\r\nl2", "5", end}},
      {"text after the closing quote starts the next field",
       "\"ab\"cd\r\n",
       K::String,
       {"ab", "cd", end}},
      {"unclosed quote runs to the end", "\"abc", K::String, {"abc", end}},
      {"NUL bytes are dropped", std::string("a\0b\r\n", 5), K::String, {"ab", end}},
      {"CR alone ends a string", "ab\rcd", K::String, {"ab", "cd", end}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < c.fields.size(); ++k) {
      SCOPED_TRACE("field " + std::to_string(k));
      const std::size_t before = pos;
      auto got = readField(c.data, pos, c.kind);
      EXPECT_EQ(got, c.fields[k]);
      if (!got) {
        EXPECT_EQ(pos, before);
      }
    }
  }
}

TEST(FieldReading, LineReadKeepsEveryByteUpToTheLineEnd) {
  const std::string data = std::string("  \"a\", b  \r\nnext\nlast", 21);
  std::size_t pos = 0;
  EXPECT_EQ(readLine(data, pos), "  \"a\", b  ");
  EXPECT_EQ(readLine(data, pos), "next");
  EXPECT_EQ(readLine(data, pos), "last");
  EXPECT_EQ(readLine(data, pos), std::nullopt);
}

TEST(FileChannel, ReadsLeaveTheTargetWhenTheFileEnds) {
  TestRig rig;
  spit(rig.dir / "C.TXT", " 5 \r\n 1.25");
  auto& f = rig.io->files;
  f.openFile("C.TXT", FileMode::Input);
  std::int16_t a = 99, b = 99;
  state::Fixed4 t = state::Fixed4::fromRaw(7);
  std::string text = "kept";
  f.readTextField(a);
  f.readTextField(t);
  f.readTextField(b);
  f.readTextField(text);
  f.readTextLine(text);
  f.closeFiles();
  EXPECT_EQ(a, 5);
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
    f.readWordAt(200 << 20, word);
    f.closeFiles();
    f.openFile("NEW.WAV", FileMode::Binary);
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
         f.openFile("OUT.TXT", FileMode::Output);
         EXPECT_TRUE(f.isOpen());
         f.readTextField(v);
         f.closeFiles();
       },
       {55}},
      {"position 0",
       [&] {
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
    EXPECT_FALSE(f.isOpen());
  }
  EXPECT_EQ(v, 1);  // the one read that succeeded
}

TEST(FileChannel, WritesToAWriteProtectedPlaceReport70) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  TestRig rig;
  fs::create_directory(rig.dir / "RO");
  spit(rig.dir / "RO" / "OLD.WAV", "old");
  fs::permissions(rig.dir / "RO", fs::perms::owner_read | fs::perms::owner_exec);
  auto& f = rig.io->files;
  f.openFile("RO\\NEW.TXT", FileMode::Output);
  f.openFile("RO\\OLD.WAV", FileMode::Binary, Replace::Staged);
  EXPECT_EQ(rig.trapped, (std::vector<int>{70, 70}));
  fs::permissions(rig.dir / "RO", fs::perms::owner_all);
  EXPECT_EQ(slurp(rig.dir / "RO" / "OLD.WAV"), "old");
}

// --- binary channel ---------------------------------------------------------------

TEST(BinaryChannel, WordsOverlapAndShortReadsSetEndOfFile) {
  TestRig rig;
  auto& f = rig.io->files;
  f.openFile("W.BIN", FileMode::Binary);
  f.writeWordAt(1, 0x0201);
  f.writeWordAt(2, 0x0403);  // overwrites the high byte of the first word
  f.writeWordAt(5, -2);
  f.closeFiles();
  EXPECT_EQ(slurp(rig.dir / "W.BIN"), std::string("\x01\x03\x04\x00\xFE\xFF", 6));

  f.openFile("W.BIN", FileMode::Binary);
  std::int16_t v = 77;
  f.readWordAt(1, v);
  EXPECT_EQ(v, 0x0301);
  EXPECT_FALSE(f.atEndOfFile());
  f.readWordAt(6, v);
  EXPECT_EQ(v, 0x00FF);
  EXPECT_TRUE(f.atEndOfFile());
  f.readWordAt(100, v);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(f.atEndOfFile());
  f.readWordAt(5, v);
  EXPECT_EQ(v, -2);
  EXPECT_FALSE(f.atEndOfFile());
  f.closeFiles();
  EXPECT_TRUE(rig.trapped.empty());
}

TEST(BinaryChannel, WordsWrittenTogetherGiveTheBytesOfWordsWrittenOneByOne) {
  struct Case {
    const char* name;
    std::string before;  // the file's bytes first ("" for a new file)
    std::int32_t position;
    std::vector<std::int16_t> values;
  };
  const Case cases[] = {
      {"new file", "", 1, {0x0201, 0x0403, -2, 300}},
      {"one word past the end", "abc", 5, {0x4241}},
      {"inside a longer file", "abcdefghij", 3, {0x31, 0x32, 0x7F33}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRig rig;
    std::string bytes[2];
    for (int way = 0; way < 2; ++way) {
      if (!c.before.empty()) spit(rig.dir / "W.BIN", c.before);
      auto& f = rig.io->files;
      f.openFile("W.BIN", FileMode::Binary);
      if (way == 0)
        for (std::size_t k = 0; k < c.values.size(); ++k)
          f.writeWordAt(c.position + static_cast<std::int32_t>(k), c.values[k]);
      else
        f.writeWordsAt(c.position, c.values);
      f.closeFiles();
      bytes[way] = slurp(rig.dir / "W.BIN");
      fs::remove(rig.dir / "W.BIN");
    }
    EXPECT_EQ(bytes[1], bytes[0]);
    EXPECT_TRUE(rig.trapped.empty());
  }
}

TEST(BinaryChannel, ExistingFileKeepsTheBytesNotWritten) {
  TestRig rig;
  spit(rig.dir / "K.BIN", "abcdefgh");
  auto& f = rig.io->files;
  f.openFile("k.bin", FileMode::Binary);
  f.writeWordAt(3, 0x5958);  // "XY"
  f.writeBytes("12");
  f.closeFiles();
  EXPECT_EQ(slurp(rig.dir / "K.BIN"), "12XYefgh");
}

TEST(BinaryChannel, ReadOnlyFileCanStillBeRead) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  faulty.plan().failOpenOf = "R.WAV";
  faulty.plan().failOpenOnlyForWriting = true;
  TestRig rig;
  spit(rig.dir / "R.WAV", "\x10\x20");
  auto& f = rig.io->files;
  f.useHostFiles(faulty);
  f.openFile("R.WAV", FileMode::Binary);
  std::int16_t v = 0;
  f.readWordAt(1, v);
  f.writeWordAt(1, 0);
  f.closeFiles();
  EXPECT_EQ(v, 0x2010);
  EXPECT_EQ(rig.trapped, (std::vector<int>{75}));
  EXPECT_EQ(slurp(rig.dir / "R.WAV"), "\x10\x20");
}

// --- DOS names --------------------------------------------------------------------

TEST(DosNames, TypedNamesFindFilesInAnyCase) {
  TestRig rig;
  spit(rig.dir / "noise.wav", "n");
  fs::create_directory(rig.dir / "Sub");
  spit(rig.dir / "Sub" / "Data.Dsc", "d");
  spit(rig.dir / "A*.WAV", "star");
  spit(rig.dir / "AB.WAV", "ab");
  auto& f = rig.io->files;
  for (const char* name : {"NOISE.WAV", "noise.wav", "Noise.Wav", "SUB\\DATA.DSC", "sub/data.dsc",
                           "C:noise.WAV", "A*.WAV", "a*.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(f.fileExists(name));
  }
  for (const char* name :
       {"NOISE.WA?", "*.WAV", "NOISE", "SUB", "NODIR\\NOISE.WAV", "LPT1", "A?.WAV"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(f.fileExists(name));
  }
  f.deleteFiles("a*.wav");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"AB.WAV", "Sub", "noise.wav"}));
  EXPECT_TRUE(rig.trapped.empty());
}

TEST(DosNames, NewFilesGetTheUpperCasedName) {
  TestRig rig;
  fs::create_directory(rig.dir / "waves");
  auto& f = rig.io->files;
  f.openFile("data.txt", FileMode::Output);
  f.closeFiles();
  f.openFile("WAVES\\new.wav", FileMode::Binary);
  f.closeFiles();
  f.openFile("Mix.Asc", FileMode::Output, Replace::Staged);
  f.closeFiles();
  f.commitStaged();
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"DATA.TXT", "MIX.ASC", "waves"}));
  EXPECT_EQ(entries(rig.dir / "waves"), (std::set<std::string>{"NEW.WAV"}));
}

TEST(DosNames, ListingMatchesIn83Form) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"DATA.WAV", "*.WAV", true}, {"data.wav", "*.WAV", true}, {"DATA.WAX", "*.WAV", false},
      {"DATA", "*.WAV", false},    {"X.WAV", "?.WAV", true},    {"XY.WAV", "?.WAV", false},
      {"DATA.WAV", "D*.*", true},  {"DATA", "*.*", true},       {"AB.C", "AB.C??", true},
  };
  for (const auto& [name, pattern, want] : cases) {
    SCOPED_TRACE(name + " ~ " + pattern);
    EXPECT_EQ(matchesDosPattern(name, pattern), want);
  }
  for (const char* name : {"DATA.WAV", "A", "ABCDEFGH.ABC", "X.Y", "noise.wav", "_$~!.1"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fitsDosName(name));
  }
  for (const char* name : {"ABCDEFGHI.WAV", "A.WAVE", ".WAV", "A.B.C", "A B.WAV", "A.", "",
                           "A+B.WAV", ".~DATA.WAV.1.0"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fitsDosName(name));
  }
  EXPECT_EQ(dosListingName("DATA.WAV"), "DATA    .WAV");
  EXPECT_EQ(dosListingName("SUB"), "SUB         ");
  EXPECT_EQ(dosListingName("A.C"), "A       .C  ");
}

TEST(DosNames, PrinterNames) {
  for (const auto& [name, n] : std::vector<std::pair<std::string, int>>{
           {"LPT1", 1}, {"lpt2", 2}, {"Lpt3:", 3}, {"LPT4", 0}, {"LPT1.WAV", 0}, {"XLPT1", 0}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(printerNumber(name), n);
  }
}

// --- listing and printers -----------------------------------------------------------

TEST(FileListing, FourEntriesARowThenTheFreeSpace) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  faulty.plan().freeBytes = 123456;
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  for (const char* f :
       {"C.WAV", "A.WAV", "DATA.WAV", "B.WAV", "noise.wav", "LONGNAME1.WAV", "X.TXT", "A.WAV.BAK"})
    spit(rig.dir / f, "x");
  fs::create_directory(rig.dir / "SUB.WAV");
  fs::create_directory(rig.dir / "OTHER");
  auto& scr = rig.screen();
  scr.setTextViewport(35, 43);
  rig.io->files.listFiles("*.WAV");
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(rig.rowText(35), fs::current_path().string());
  EXPECT_EQ(rig.rowText(36), "A       .WAV      B       .WAV      C       .WAV      DATA    .WAV");
  EXPECT_EQ(rig.rowText(37), "SUB     .WAV<DIR> noise   .wav");
  EXPECT_EQ(rig.rowText(38), " 123456 Bytes free");
  EXPECT_EQ(scr.cursorRow(), 39);
  EXPECT_EQ(scr.cursorColumn(), 1);
}

TEST(FileListing, NothingMatchingReports53AfterTheDirectoryLine) {
  TestRig rig;
  spit(rig.dir / "X.TXT", "x");
  rig.screen().setTextViewport(35, 43);
  rig.io->files.listFiles("*.WAV");
  EXPECT_EQ(rig.trapped, (std::vector<int>{53}));
  EXPECT_EQ(rig.rowText(35), fs::current_path().string());
  EXPECT_EQ(rig.rowText(36), "");
}

TEST(Printers, PrinterNamesGoToThePrinterDevicesNotToFiles) {
  TestRig rig;
  auto& f = rig.io->files;
  const std::string bytes("\x00\x0A\x0C\x0D\x1A\x1B", 6);
  f.openFile("lpt1", FileMode::Binary);
  f.writeBytes(bytes);
  f.closeFiles();
  EXPECT_FALSE(f.isOpen());
  for (const char* name : {"lpt1", "LPT1"}) EXPECT_FALSE(fs::exists(rig.dir / name)) << name;
  EXPECT_TRUE(rig.trapped.empty());
  EXPECT_EQ(slurp(rig.dir / "LPT1.PRN"), bytes);
}

// --- staged replacement under faults ------------------------------------------------------

struct StagedFixture : ::testing::Test {
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  FileChannel& f = rig.io->files;
  StagedFixture() { f.useHostFiles(faulty); }

  void stageText(const char* name, const std::string& text) {
    f.openFile(name, FileMode::Output, Replace::Staged);
    f.writeTextLine(text);
    f.closeFiles();
  }
};

TEST_F(StagedFixture, ReplacementKeepsTheNameOnDiskAndTouchesNothingBeforeCommit) {
  spit(rig.dir / "noise.dsc", "old dsc");
  spit(rig.dir / "noise.wav", "old wav");
  stageText("NOISE.DSC", "new");
  f.openFile("NOISE.WAV", FileMode::Binary, Replace::Staged);
  f.writeWordAt(1, 0x4241);
  f.closeFiles();
  EXPECT_EQ(slurp(rig.dir / "noise.dsc"), "old dsc");
  EXPECT_EQ(slurp(rig.dir / "noise.wav"), "old wav");
  f.commitStaged();
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"noise.dsc", "noise.wav"}));
  EXPECT_EQ(slurp(rig.dir / "noise.dsc"), "new\r\n");
  EXPECT_EQ(slurp(rig.dir / "noise.wav"), "AB");
  // Each file and the journal went to disk, and the folder with the journal and then
  // with the renames.
  EXPECT_EQ(faulty.fsyncCalls(), 5);
  EXPECT_TRUE(rig.trapped.empty());
}

TEST_F(StagedFixture, DiscardLeavesTheFolderAsItWas) {
  spit(rig.dir / "OLD.ASC", "old");
  stageText("OLD.ASC", "new");
  stageText("FRESH.ASC", "new");
  f.discardStaged();
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"OLD.ASC"}));
  EXPECT_EQ(slurp(rig.dir / "OLD.ASC"), "old");
}

TEST_F(StagedFixture, AnyFailureSpoilsTheWholeStaging) {
  struct Case {
    const char* label;
    std::function<void(test::FaultPlan&)> fault;
    int number;
  };
  const std::vector<Case> cases = {
      {"disk full at byte 0", [](test::FaultPlan& p) { p.diskFullAfterBytes = 0; }, 61},
      {"disk full at byte 3", [](test::FaultPlan& p) { p.diskFullAfterBytes = 3; }, 61},
      {"disk full in the second file", [](test::FaultPlan& p) { p.diskFullAfterBytes = 6; }, 61},
      {"fsync fails", [](test::FaultPlan& p) { p.fsyncErrno = EIO; }, 57},
      {"close fails", [](test::FaultPlan& p) { p.closeErrno = EDQUOT; }, 61},
      {"open of the second fails", [](test::FaultPlan& p) { p.failOpenOf = "B.TXT"; }, 70},
      {"rename fails", [](test::FaultPlan& p) { p.renameErrno = EXDEV; }, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    spit(rig.dir / "A.TXT", "old a");
    spit(rig.dir / "B.TXT", "old b");
    faulty.plan() = test::FaultPlan{};
    c.fault(faulty.plan());
    rig.trapped.clear();
    stageText("A.TXT", "new");  // 5 bytes
    stageText("B.TXT", "new");
    f.commitStaged();
    EXPECT_FALSE(rig.trapped.empty());
    if (!rig.trapped.empty()) {
      EXPECT_EQ(rig.trapped.front(), c.number);
    }
    EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(slurp(rig.dir / "A.TXT"), "old a");
    EXPECT_EQ(slurp(rig.dir / "B.TXT"), "old b");
    faulty.plan() = test::FaultPlan{};
    f.discardStaged();
  }
}

TEST_F(StagedFixture, AWriteProtectedTargetIsNotReplaced) {
  spit(rig.dir / "RO.WAV", "keep");
  faulty.plan().failOpenOf = "RO.WAV";
  faulty.plan().failOpenOnlyForWriting = true;
  f.openFile("RO.WAV", FileMode::Binary, Replace::Staged);
  f.writeWordAt(1, 1);
  f.closeFiles();
  f.commitStaged();
  EXPECT_EQ(rig.trapped, (std::vector<int>{70, 52}));
  EXPECT_EQ(slurp(rig.dir / "RO.WAV"), "keep");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"RO.WAV"}));
}

TEST_F(StagedFixture, LargeTextOutputFailsAtTheWriteThatFillsTheDisk) {
  faulty.plan().diskFullAfterBytes = 100;
  f.openFile("BIG.ASC", FileMode::Output, Replace::Staged);
  const std::string line(1000, 'x');
  int writes = 0;
  while (rig.trapped.empty() && writes < 5000) {
    f.writeTextLine(line);
    ++writes;
  }
  f.writeTextLine(line);
  f.closeFiles();
  f.commitStaged();
  // The first failure, once more for the write after it, and nothing at close.
  EXPECT_EQ(rig.trapped, (std::vector<int>{61, 61}));
  EXPECT_LT(writes, 5000);
  EXPECT_TRUE(entries(rig.dir).empty());
}

}  // namespace
}  // namespace fenk::platform
