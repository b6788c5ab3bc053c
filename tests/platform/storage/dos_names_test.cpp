// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names on the host: typed names find files in any case, new files get the
// upper-cased name, 8.3 matching and layout, the printer device names.
#include "platform/storage/dos_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "platform/storage/file_channel.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::spit;
using test::TestRig;

// Wildcard characters are legal in host file names, so the folder holds a file really called
// A*.WAV next to AB.WAV, which the same text would match as a pattern.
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
  // Existence takes no patterns: "*.WAV" finds nothing although WAV files are there. A folder, a
  // printer device and a name lacking its extension don't count as the file either.
  for (const char* name :
       {"NOISE.WA?", "*.WAV", "NOISE", "SUB", "NODIR\\NOISE.WAV", "LPT1", "A?.WAV"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(f.fileExists(name));
  }
  // AB.WAV must survive: the star is taken as a character of the name because a file bears that
  // name.
  f.deleteFiles("a*.wav");
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"AB.WAV", "Sub", "noise.wav"}));
  // Looking for names that aren't there must raise no error number either.
  EXPECT_TRUE(rig.trapped.empty());
}

// Only the new file's own name is upper-cased. WAVES finds the existing folder waves, which keeps
// its spelling.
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
  // A staged file takes its final name only at the commit, after the channel is closed. The
  // listing below also shows that no temporary name stays behind.
  f.commitStaged();
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"DATA.TXT", "MIX.ASC", "waves"}));
  EXPECT_EQ(entries(rig.dir / "waves"), (std::set<std::string>{"NEW.WAV"}));
}

TEST(DosNames, NamesBeyondAsciiAreFoundAndStoredAsTheDesktopStoresThem) {
  TestRig rig;
  spit(rig.dir / "\xC3\xA9TE.DSC", "utf8");  // éTE.DSC, as a file manager names it
  // The second byte is written in octal because a hex escape would go on into the letters b and e
  // that follow; an octal one ends after three digits.
  spit(rig.dir / "\xC3\234ber.WAV",
       "u");                             // Über.WAV
  spit(rig.dir / "\x82OLD.DSC", "raw");  // a name an older fenk stored byte for byte
  auto& f = rig.io->files;
  // Typed in code page 437: é is 0x82, É 0x90, ü 0x81, Ü 0x9A.
  for (const char* name : {"\x82TE.DSC", "\x82te.dsc", "\x90TE.DSC", "\232BER.WAV", "\201ber.wav",
                           "\x82OLD.DSC", "\x90old.dsc"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(f.fileExists(name));
  }
  // An accent is not dropped in the comparison, so a plain E or U does not find the accented file,
  // and a question mark stands only for itself.
  for (const char* name : {"ETE.DSC", "?TE.DSC", "UBER.WAV", "\202BER.WAV"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(f.fileExists(name));
  }
  f.openFile("caf\x82.asc", FileMode::Output);
  f.closeFiles();
  // Only the ASCII letters are upper-cased in a new name: é remains é and is stored as UTF-8,
  // though a lookup treats é and É as equal.
  EXPECT_TRUE(fs::exists(rig.dir / "CAF\xC3\xA9.ASC"));
  EXPECT_TRUE(f.fileExists("CAF\x82.ASC"));
  f.deleteFiles("\201BER.WAV");
  EXPECT_FALSE(fs::exists(rig.dir / "\xC3\234ber.WAV"));
  EXPECT_TRUE(rig.trapped.empty());
}

TEST(DosNames, ListingMatchesInTheDosSense) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"DATA.WAV", "*.WAV", true},
      {"data.wav", "*.WAV", true},
      {"DATA.WAX", "*.WAV", false},
      {"DATA", "*.WAV", false},
      {"X.WAV", "?.WAV", true},
      {"XY.WAV", "?.WAV", false},
      {"DATA.WAV", "D*.*", true},
      {"DATA", "*.*", true},
      {"AB.C", "AB.C??", true},
      // Names a save accepts, and names longer than 8.3: the parts compare in full.
      {"*.WAV", "*.WAV", true},
      {"A B.WAV", "*.WAV", true},
      {"TRAIL .WAV", "*.WAV", true},
      {"LPT2:.WAV", "*.WAV", true},
      {"A?B.WAV", "*.WAV", true},
      {std::string("A\x01\tB.WAV"), "*.WAV", true},
      {"A.B.WAV", "*.WAV", true},
      {"LONGNAME1.WAV", "*.WAV", true},
      {"LONGNAME1.WAV", "LONGNAME.WAV", false},
      // A pattern's own parts are cut to 8 and 3 characters first, as DOS cuts them.
      {"LONGNAME.WAV", "LONGNAME1.WAV", true},
      {"LONGNAME.WAV", "LONGNAME.WAVE", true},
      {"A.WAVE", "*.WAV", false},
      {"A.WAV.BAK", "*.WAV", false},
  };
  // Only the pattern is cut, so the two sides are not interchangeable: the pattern LONGNAME1.WAV
  // becomes LONGNAME.WAV and matches that file, while the file LONGNAME1.WAV does not match the
  // pattern LONGNAME.WAV.
  for (const auto& [name, pattern, want] : cases) {
    SCOPED_TRACE(name + " ~ " + pattern);
    EXPECT_EQ(matchesDosPattern(name, pattern), want);
  }
  for (const char* name : {"DATA.WAV", "A", "*.WAV", "A B.WAV", "TRAIL .WAV", "\x01.WAV"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isListedName(name));
  }
  // These are empty or begin with a point, so no name stands before the first point; names of the
  // temporary kind are thus kept out of a listing.
  for (const char* name : {".WAV", "", ".~DATA.WAV.1.0", ".~DATA.DSC.commit"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isListedName(name));
  }
}

TEST(DosNames, NamesThatFit83) {
  // Length is counted in characters, not bytes: the last name has seven characters before its
  // point but eleven bytes in UTF-8.
  for (const char* name : {"DATA.WAV", "A", "ABCDEFGH.ABC", "X.Y", "noise.wav", "_$~!.1",
                           "\xC3\x9C\xC3\x9C\xC3\x9C\xC3\234ber.WAV"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fitsDosName(name));
  }
  for (const char* name : {"ABCDEFGHI.WAV", "A.WAVE", ".WAV", "A.B.C", "A B.WAV", "A.", "",
                           "A+B.WAV", ".~DATA.WAV.1.0"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fitsDosName(name));
  }
}

// The layout is eight columns, a point and three more, padded with blanks and cut where longer. A
// name without a point gets twelve columns with none shown, while "A." keeps its point.
TEST(DosNames, AListedNameIsLaidOutInTwelveColumnsAsItIs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DATA.WAV", "DATA    .WAV"},
      {"SUB", "SUB         "},
      {"A.C", "A       .C  "},
      {"*.WAV", "*       .WAV"},
      {"a b.WAV", "a b     .WAV"},
      {"trail .WAV", "trail   .WAV"},
      {"lpt2:.WAV", "lpt2:   .WAV"},
      {"A?B.WAV", "A?B     .WAV"},
      {"LONGNAME1.WAVE", "LONGNAME.WAV"},
      {"A.B.WAV", "A.B     .WAV"},
      {"A\aB\r.W\nV", "A?B?    .W?V"},
      {"A.", "A       .   "},
      {"\xC3\234berlang.WAV", "\232berlang.WAV"},  // Überlang: eight characters
      {"\xE2\x82\2545.WAV", "?5      .WAV"},
      {"\x82TE.WAV", "\x82TE     .WAV"},
  };
  // Expected texts are in code page 437, where one byte is one column. Control characters and the
  // euro sign, which that page lacks, turn into question marks; a lone byte 0x82 that isn't UTF-8
  // passes through.
  for (const auto& [name, shown] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dosListingName(name), shown);
  }
}

// Zero means the name is no printer. One closing colon is allowed, but an extension makes the name
// an ordinary file.
TEST(DosNames, PrinterNames) {
  for (const auto& [name, n] : std::vector<std::pair<std::string, int>>{
           {"LPT1", 1}, {"lpt2", 2}, {"Lpt3:", 3}, {"LPT4", 0}, {"LPT1.WAV", 0}, {"XLPT1", 0}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(printerNumber(name), n);
  }
}

}  // namespace
}  // namespace fenk::platform
