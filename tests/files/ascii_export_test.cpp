// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII export: the line form of each sample, the line count, the polls every 150
// lines and the lines after which ESC is seen, replacing an older export, and ESC or a
// failure leaving the old file whole.
#include "files/ascii_export.h"

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/storage/host_files.h"
#include "state/number_text.h"
#include "support/faulty_files.h"
#include "support/test_platform.h"

namespace fenk::files {
namespace {

using test::allKeysTaken;
using test::centred;
using test::entries;
using test::kEsc;
using test::keysAtWaits;
using test::slurp;
using test::spit;
using test::TestRig;
using test::typed;

// Types a file name into exportAscii through scripted key waits, then checks the file, the error
// flag and the screen it leaves. Most tests go through this helper, whose final "k" answers the
// closing message, so allKeysTaken can tell that the export waited for just these keys. Tests
// needing faults or early keys declare FaultyFiles before the rig, so it outlives the rig using
// it. Its onOpen callback pushes keys once the output opens, after the name is typed, so a poll
// gets them and not the name prompt.
void exportAs(TestRig& rig, const std::string& name) {
  keysAtWaits(rig, typed({name, "\r", "k"}));
  exportAscii(rig.s, *rig.io);
}

TEST(AsciiExport, OneLinePerSampleOfItsLow8Bits) {
  TestRig rig;
  rig.s.activeChannel = 2;
  rig.s.current.bufferLast = 4095;
  // The last two lie outside a byte: 300 & 255 is 44 and -1 & 255 is 255, as the expected lines
  // show.
  const std::vector<std::int16_t> first = {0, 7, 128, 255, 300, -1};
  std::copy(first.begin(), first.end(), rig.s.ch2Samples.begin());
  rig.s.ch2Samples[4095] = 42;
  rig.s.ch2Samples[4096] = 99;  // beyond bufferLast: not exported
  exportAs(rig, "data");
  const std::string text = slurp(rig.dir / "DATA.ASC");
  const std::string head = " 0\r\n 7\r\n 128\r\n 255\r\n 44\r\n 255\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // Four bytes for the zero at index 4094 and five for the 42 at 4095, so the 99 after them is not
  // in the file.
  EXPECT_EQ(text.substr(text.size() - 9), " 0\r\n 42\r\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4096);
  // Six samples are in head and the 42 takes 5 bytes; the 4089 zeros between take 4 bytes each.
  EXPECT_EQ(text.size(), head.size() + (4096 - 6 - 1) * 4 + 5);
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
  EXPECT_EQ(rig.sound->events, (std::vector<std::string>{"beep"}));
  EXPECT_TRUE(allKeysTaken(rig));
}

TEST(AsciiExport, ZeroBufferOf32KGives32767FourByteLines) {
  TestRig rig;
  exportAs(rig, "Z");
  // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of some 131068 bytes.
  EXPECT_TRUE(slurp(rig.dir / "Z.ASC") == [] {
    std::string all;
    for (int k = 0; k < 32767; ++k) all += " 0\r\n";
    return all;
  }());
}

TEST(AsciiExport, PollsAfterEvery150thLine) {
  // 4096 lines: polls after lines 150, 300, … 4050, 27 in all. Each drops the key it reads.
  test::FaultyFiles faulty{test::FaultPlan{}};
  TestRig rig;
  rig.io->files.useHostFiles(faulty);
  rig.s.current.bufferLast = 4095;
  faulty.plan().onOpen = [&rig](const std::string& path) {
    if (path.find("P.ASC") == std::string::npos) return;
    // One key for each expected poll: with only 26 polls a "z" would be left over and allKeysTaken
    // would fail.
    for (int k = 0; k < 27; ++k) rig.io->keys.pushKey("z");
  };
  exportAs(rig, "P");
  EXPECT_TRUE(allKeysTaken(rig));
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
}

TEST(AsciiExport, EscIsSeenAfterLine150AndAfterLine300) {
  // Line k holds k & 255, so the bytes the export wrote before ESC ended it tell how
  // many lines it wrote. A key other than ESC at the first poll is dropped there.
  struct Case {
    std::vector<std::string> waiting;  // when the file is opened
    int lines;
  } cases[] = {{{kEsc}, 150}, {{"z", kEsc}, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    test::FaultyFiles faulty{test::FaultPlan{}};
    TestRig rig;
    rig.io->files.useHostFiles(faulty);
    rig.s.current.bufferLast = 4095;
    for (int k = 0; k <= 4095; ++k) rig.s.ch1Samples[static_cast<std::size_t>(k)] = k & 255;
    faulty.plan().onOpen = [&rig, &c](const std::string& path) {
      if (path.find("LINES.ASC") == std::string::npos) return;
      for (const auto& key : c.waiting) rig.io->keys.pushKey(key);
    };
    exportAs(rig, "lines");
    std::int64_t bytes = 0;
    // The text includes its leading blank, and 2 is for CR and LF. For 150 lines: 10 of 4 bytes,
    // 90 of 5 and 50 of 6, 790 in all.
    for (int k = 0; k < c.lines; ++k) bytes += state::numberText(k & 255).size() + 2;
    EXPECT_EQ(faulty.bytesWritten(), bytes);
    EXPECT_EQ(rig.s.errorFlag, state::kTrue);
    EXPECT_TRUE(allKeysTaken(rig));
  }
}

TEST(AsciiExport, ExportingAgainReplacesTheFileCompletelyUnderItsName) {
  TestRig rig;
  // Far longer than the 16384 bytes of the new export, so any old tail left behind would show in
  // the size.
  spit(rig.dir / "twice.asc", std::string(200000, 'x'));
  rig.s.current.bufferLast = 4095;
  exportAs(rig, "TWICE");
  // The name typed in capitals finds the lower-case file, and no second TWICE.ASC appears beside
  // it.
  EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"twice.asc"}));
  EXPECT_EQ(slurp(rig.dir / "twice.asc").size(), 4096u * 4);
}

TEST(AsciiExport, EscOrAFailureKeepsTheOldFile) {
  struct Case {
    const char* label;
    std::function<void(test::FaultPlan&)> fault;
    bool esc;
    // Error numbers in the order they are trapped; ESC traps none, yet still sets errorFlag.
    std::vector<int> trapped;
  };
  // Each case exports the rig's initial 32767 samples, 131068 bytes, so a limit of 32767 * 4 - 1
  // fails on the very last byte.
  const std::vector<Case> cases = {
      {"ESC at the first poll", [](test::FaultPlan&) {}, true, {}},
      {"disk full at byte 0", [](test::FaultPlan& p) { p.diskFullAfterBytes = 0; }, false, {61}},
      {"disk full at the last byte",
       [](test::FaultPlan& p) { p.diskFullAfterBytes = 32767 * 4 - 1; },
       false,
       {61}},
      {"file cannot be created",
       [](test::FaultPlan& p) { p.failOpenOf = "OLD.ASC"; },
       false,
       {70, 52}},
      {"fsync fails", [](test::FaultPlan& p) { p.fsyncErrno = 5; }, false, {57}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::FaultyFiles faulty{test::FaultPlan{}};
    TestRig rig;
    rig.io->files.useHostFiles(faulty);
    spit(rig.dir / "OLD.ASC", "old export");
    c.fault(faulty.plan());
    if (c.esc) {
      faulty.plan().onOpen = [&rig](const std::string& path) {
        // The new text goes to a file with this prefix beside the old one, so ESC is waiting by
        // the first poll.
        if (path.find(".~OLD.ASC") != std::string::npos) rig.io->keys.pushKey(kEsc);
      };
    }
    exportAs(rig, "old");
    EXPECT_EQ(rig.s.errorFlag, state::kTrue);
    EXPECT_EQ(rig.trapped, c.trapped);
    // The unfinished file must be gone too, not only the old one kept.
    EXPECT_EQ(entries(rig.dir), (std::set<std::string>{"OLD.ASC"}));
    EXPECT_EQ(slurp(rig.dir / "OLD.ASC"), "old export");
    EXPECT_TRUE(allKeysTaken(rig));
  }
}

TEST(AsciiExport, EmptyNameDoesNothing) {
  TestRig rig;
  keysAtWaits(rig, {kEsc});
  // Called directly, without the "k" of exportAs: with no name there is no closing message to
  // answer.
  exportAscii(rig.s, *rig.io);
  keysAtWaits(rig, {"\r"});
  exportAscii(rig.s, *rig.io);
  EXPECT_TRUE(allKeysTaken(rig));
  EXPECT_TRUE(entries(rig.dir).empty());
  EXPECT_TRUE(rig.sound->events.empty());
}

TEST(AsciiExport, ClosingMessageNamesTheFileAsTypedOrReportsTheError) {
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "ESC" : "saved");
    test::FaultyFiles faulty{test::FaultPlan{}};
    TestRig rig;
    rig.io->files.useHostFiles(faulty);
    std::string during;
    faulty.plan().onOpen = [&](const std::string& path) {
      if (path.find("MIXED.ASC") == std::string::npos) return;
      // Read while the file is being opened, since the closing message later replaces this text on
      // the same row.
      during = rig.rowText(43);
      if (esc) rig.io->keys.pushKey(kEsc);
    };
    rig.s.current.bufferLast = 4095;
    keysAtWaits(rig, typed({"MiXed\r"}), false);
    // No key is left for the closing wait, so the throw leaves its message on row 43 to be read.
    EXPECT_THROW(exportAscii(rig.s, *rig.io), test::KeysExhausted);
    EXPECT_EQ(during, centred("Saving Waveform in ASCII format..."));
    EXPECT_EQ(rig.rowText(43), centred(esc ? "ERROR while saving ASCII file. Press any key..."
                                           : "MiXed.ASC saved OK. Press any key..."));
  }
}

}  // namespace
}  // namespace fenk::files
