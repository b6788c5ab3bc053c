// SPDX-License-Identifier: GPL-3.0-or-later
// The binary channel's image of a file: words at byte positions and how they overlap,
// words written together, the bytes not written kept, short reads at the end, a file
// that may be opened for reading only.
#include "platform/storage/binary_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/storage/file_channel.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::spit;
using test::TestRig;

// Positions count bytes from 1 and a word is stored low byte first, so words at neighbouring
// positions share a byte.
TEST(BinaryChannel, WordsOverlapAndShortReadsSetEndOfFile) {
  TestRig rig;
  auto& f = rig.io->files;
  f.openFile("W.BIN", FileMode::Binary);
  f.writeWordAt(1, 0x0201);
  f.writeWordAt(2, 0x0403);  // overwrites the high byte of the first word
  // The first two writes leave 01 03 04 in bytes 1 to 3. This one puts FE FF in bytes 5 and 6, and
  // byte 4, which no write touched, comes out as zero.
  f.writeWordAt(5, -2);
  f.closeFiles();
  // The length 6 is needed because the text holds a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(slurp(rig.dir / "W.BIN"), std::string("\x01\x03\x04\x00\xFE\xFF", 6));

  f.openFile("W.BIN", FileMode::Binary);
  std::int16_t v = 77;
  f.readWordAt(1, v);
  EXPECT_EQ(v, 0x0301);
  EXPECT_FALSE(f.atEndOfFile());
  // Byte 6 is the last one, so only the low byte FF is there; the high byte is filled with zero
  // and the end is flagged.
  f.readWordAt(6, v);
  EXPECT_EQ(v, 0x00FF);
  EXPECT_TRUE(f.atEndOfFile());
  f.readWordAt(100, v);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(f.atEndOfFile());
  // A read that finds both bytes clears the end flag again, so the flag tells of the latest read
  // only.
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
    // The first way writes word by word and serves as the reference for the single call. Positions
    // advance by one byte per word, so the new file's four words leave five bytes: 01 03 FE 2C 01.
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
      // Without the removal the second way would start from the first way's output instead of the
      // bytes in `before`.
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
  // writeBytes starts at byte 1 here: the word written at position 3 has not moved the place where
  // it writes.
  f.writeBytes("12");
  f.closeFiles();
  EXPECT_EQ(slurp(rig.dir / "K.BIN"), "12XYefgh");
}

TEST(BinaryChannel, ReadOnlyFileCanStillBeRead) {
  test::FaultyFiles faulty{test::FaultPlan{}};
  faulty.plan().failOpenOf = "R.WAV";
  // Only opens for writing fail, so the channel can still open the file for reading. The read then
  // works, and the refused write is reported once as 75 with the bytes unchanged.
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

}  // namespace
}  // namespace fenk::platform
