// SPDX-License-Identifier: GPL-3.0-or-later
// The LaserJet dump's byte stream: its frame at each resolution, where single pixels
// land, the row gap, keys during the dump, and failing printers.
#include "print/pcl_raster_dump.h"

#include <gtest/gtest.h>

#include "support/memory_printer.h"
#include "support/test_platform.h"

namespace fenk::print {
namespace {

const std::string kEsc(1, '\x1b');
const std::string kRowHead = kEsc + "*r0A" + kEsc + "*b70W";
constexpr std::size_t kRowBytes = 91;

struct LaserJetDump : ::testing::Test {
  test::TestRig rig;
  test::MemoryOutput out{rig.io->trap};

  void lit(int x, int y, int colour = 15) { rig.screen().model().plot(x, y, colour); }
  void dump(int dpi = 75, state::Flag rowGap = state::kTrue) {
    printLaserJet(rig.s, *rig.io, out, dpi, "LPT1", rowGap);
  }
  std::size_t headerSize() const { return out.bytes.find(kRowHead); }
  // The 70 data bytes of raster row x.
  std::string data(int x) const {
    return out.bytes.substr(headerSize() + x * kRowBytes + kRowHead.size(), 70);
  }
};

TEST_F(LaserJetDump, BlankScreenGivesSixHundredFortyZeroRowsAndFormFeed) {
  dump();
  ASSERT_EQ(out.bytes.size(), 58248u);
  EXPECT_EQ(out.bytes.substr(0, 7), kEsc + "*t 75R");
  for (int x = 0; x < 640; ++x) {
    SCOPED_TRACE(x);
    const std::string row = out.bytes.substr(7 + x * kRowBytes, kRowBytes);
    EXPECT_EQ(row, kRowHead + std::string(70, '\0') + kEsc + "*rB" + kEsc + "*p+1Y");
  }
  EXPECT_EQ(out.bytes.back(), '\f');
  EXPECT_EQ(out.portName, "LPT1");
  EXPECT_FALSE(out.isOpen);
  EXPECT_TRUE(rig.trapped.empty());
}

TEST_F(LaserJetDump, ResolutionCommandAndLength) {
  const struct {
    int dpi;
    const char* command;
    std::size_t length;
  } cases[] = {{75, "*t 75R", 58248},
               {100, "*t 100R", 58249},
               {150, "*t 150R", 58249},
               {300, "*t 300R", 58249}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    out.bytes.clear();
    dump(c.dpi);
    EXPECT_EQ(out.bytes.size(), c.length);
    EXPECT_EQ(out.bytes.substr(0, headerSize()), kEsc + c.command);
  }
}

TEST_F(LaserJetDump, RowGapChoosesTheVerticalMoveOfEveryRow) {
  for (state::Flag gap : {state::kFalse, state::kTrue}) {
    SCOPED_TRACE(gap);
    out.bytes.clear();
    dump(75, gap);
    const std::string move = kEsc + (gap ? "*p+1Y" : "*p+0Y");
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(out.bytes.substr(7 + x * kRowBytes + 81, 10), kEsc + "*rB" + move) << x;
  }
}

TEST_F(LaserJetDump, SinglePixelsLandInTheirRowAndByte) {
  const struct {
    int x, y, colour;
    std::size_t byte;  // 0-based among the 70 data bytes of row x
    unsigned value;
  } cases[] = {
      {0, 279, 15, 0, 0xC0},    // top left of the picture: first dots of the first row
      {639, 0, 1, 69, 0x03},    // right edge, top row: last dots of the last row
      {5, 4, 8, 68, 0x03},      // group 0, high byte, bits 1 and 0
      {5, 3, 2, 69, 0xC0},      // group 0, low byte, bits 7 and 6
      {320, 142, 7, 34, 0x30},  // group 17, high byte, bits 5 and 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
    test::TestRig fresh;
    test::MemoryOutput sink(fresh.io->trap);
    fresh.screen().model().plot(c.x, c.y, c.colour);
    printLaserJet(fresh.s, *fresh.io, sink, 75, "LPT2", state::kTrue);
    ASSERT_EQ(sink.bytes.size(), 58248u);
    for (int x = 0; x < 640; ++x) {
      const std::string row = sink.bytes.substr(7 + x * kRowBytes + kRowHead.size(), 70);
      for (std::size_t b = 0; b < 70; ++b) {
        const unsigned expected = (x == c.x && b == c.byte) ? c.value : 0;
        ASSERT_EQ(static_cast<unsigned char>(row[b]), expected) << "row " << x << " byte " << b;
      }
    }
  }
}

TEST_F(LaserJetDump, RowsBelowThePrintedAreaDoNotShow) {
  for (int x = 0; x < 640; ++x) lit(x, 280, 15);
  for (int x = 0; x < 640; ++x) lit(x, 349, 15);
  dump();
  for (int x = 0; x < 640; ++x) ASSERT_EQ(data(x), std::string(70, '\0')) << x;
}

TEST_F(LaserJetDump, OtherKeysAreReadAndLostWithoutChangingTheJob) {
  lit(10, 100);
  dump();
  const std::string undisturbed = out.bytes;
  out.bytes.clear();
  rig.type("aP q\r");
  dump();
  EXPECT_EQ(out.bytes, undisturbed);
  EXPECT_EQ(rig.io->keys.waitingCount(), 0u);
}

TEST_F(LaserJetDump, EscapeEndsTheDumpAfterTheColumnBeingSent) {
  const struct {
    std::vector<std::string> keys;
    std::size_t rows;
  } cases[] = {{{"\x1b"}, 1}, {{"x", "y", "\x1b"}, 3}, {{"\x1b", "\x1b"}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    out.bytes.clear();
    for (const auto& k : c.keys) rig.io->keys.pushKey(k);
    dump(150);
    EXPECT_EQ(out.bytes.size(), 8 + c.rows * kRowBytes + 1);
    EXPECT_EQ(out.bytes.back(), '\f');
    EXPECT_FALSE(out.isOpen);
    EXPECT_EQ(rig.s.errorFlag, state::kFalse);
  }
}

TEST_F(LaserJetDump, FailedOpenSkipsTheDumpAndSendsNoFormFeed) {
  out.failOpen(platform::err::kDeviceTimeout);
  dump();
  // The open, then the resolution command on the closed channel.
  EXPECT_EQ(rig.trapped, (std::vector<int>{24, 52}));
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ(out.closes, 1);
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
}

TEST_F(LaserJetDump, FailedResolutionCommandSkipsTheDumpAndSendsNoFormFeed) {
  out.failFromByte(3, platform::err::kOutOfPaper);
  dump();
  EXPECT_EQ(rig.trapped, std::vector<int>{27});
  EXPECT_EQ(out.bytes, kEsc + "*t");
  EXPECT_FALSE(out.isOpen);
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
}

TEST_F(LaserJetDump, WriteFailingMidDumpEndsAfterThatColumnAndStillTriesTheFormFeed) {
  const std::size_t failAt = 7 + 10 * kRowBytes + 40;  // inside the row of x = 10
  out.failFromByte(failAt, platform::err::kOutOfPaper);
  dump();
  // The row, then the form feed, both fail on the empty printer.
  EXPECT_EQ(rig.trapped, (std::vector<int>{27, 27}));
  EXPECT_EQ(out.bytes.size(), failAt);
  EXPECT_FALSE(out.isOpen);
  EXPECT_EQ(rig.s.errorFlag, state::kFalse);
}

}  // namespace
}  // namespace fenk::print
