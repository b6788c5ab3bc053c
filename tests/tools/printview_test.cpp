// fenk-printview's decoder: the dumps decode to the screen they were made from, under
// the quarter turn; page breaks, unknown commands and broken jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "print/escp_bitimage_dump.h"
#include "print/pcl_raster_dump.h"
#include "printview/job_decoder.h"
#include "support/memory_printer.h"
#include "support/test_platform.h"

namespace fenk::printview {
namespace {

const std::string kEsc(1, '\x1b');

// Every colour somewhere on rows 0 … 279, in a pattern where a swapped axis, a flipped
// row order or a shifted column shows; below row 280 everything is lit.
void drawPattern(test::TestRig& rig) {
  auto& model = rig.screen().model();
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      model.plot(x, y, y >= 280 ? 15 : ((x * 7 + y * 3 + (x / 5) * (y / 7)) % 23) & 15);
}

std::string dumpLaserJet(test::TestRig& rig, int dpi, state::Flag rowGap) {
  test::MemoryOutput out(rig.io->trap);
  print::printLaserJet(rig.s, *rig.io, out, dpi, "LPT1", rowGap);
  return out.bytes;
}

std::string dumpEpson(test::TestRig& rig) {
  test::MemoryOutput out(rig.io->trap);
  print::printEpson(rig.s, *rig.io, out, "LPT1");
  return out.bytes;
}

TEST(PrintView, LaserJetDumpShowsRows0To279TurnedAQuarterClockwise) {
  test::TestRig rig;
  drawPattern(rig);
  const auto pages = decodePrintJob(dumpLaserJet(rig, 75, state::kFalse));
  ASSERT_EQ(pages.size(), 1u);
  const PrintedPage& page = pages[0];
  ASSERT_EQ(page.width, 560);
  ASSERT_EQ(page.height, 640);
  EXPECT_EQ(page.description(), "PCL raster, 75 dpi");
  // Raster row r is screen column x = r; dots 2(279 − y) and the one after it are pixel y.
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 280; ++y) {
      const bool lit = rig.pixel(0, x, y) != 0;
      ASSERT_EQ(page.dot(2 * (279 - y), x), lit) << "(" << x << "," << y << ")";
      ASSERT_EQ(page.dot(2 * (279 - y) + 1, x), lit) << "(" << x << "," << y << ")";
    }
}

TEST(PrintView, RowGapLeavesThinBlankRows) {
  test::TestRig rig;
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 640; ++x) rig.screen().model().plot(x, y, 1);
  const struct {
    int dpi;
    int height;      // rows of the page
    int blankEvery;  // every n-th row is a gap row
  } cases[] = {{75, 799, 5}, {300, 1279, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    const auto pages = decodePrintJob(dumpLaserJet(rig, c.dpi, state::kTrue));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].height, c.height);
    for (int r = 0; r < c.height; ++r)
      ASSERT_EQ(pages[0].dot(0, r), r % c.blankEvery != c.blankEvery - 1) << r;
  }
}

TEST(PrintView, EpsonDumpShowsRows0To279WithTheColourRuleOfItsColumnPairs) {
  test::TestRig rig;
  drawPattern(rig);
  const auto pages = decodePrintJob(dumpEpson(rig));
  ASSERT_EQ(pages.size(), 1u);
  const PrintedPage& page = pages[0];
  // 24 spaces and 576 columns wide; a blank line, 80 picture lines, a blank line high.
  ASSERT_EQ(page.width, 24 * 12 + 576);
  ASSERT_EQ(page.height, 82 * 8);
  EXPECT_EQ(page.description(), "ESC/P bit image, 120 x 72 dpi");
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 280; ++y) {
      const int colour = rig.pixel(0, x, y);
      const int dotRow = 8 + x;  // line x / 8 after the blank line, pin x % 8
      ASSERT_EQ(page.dot(8 + 2 * (279 - y), dotRow), (colour & 5) != 0)
          << "(" << x << "," << y << ")";
      ASSERT_EQ(page.dot(9 + 2 * (279 - y), dotRow), (colour & 10) != 0)
          << "(" << x << "," << y << ")";
    }
  for (int x = 0; x < page.width; ++x) {
    ASSERT_FALSE(page.dot(x, 0));
    ASSERT_FALSE(page.dot(x, page.height - 1));
  }
}

TEST(PrintView, FormFeedsSplitPagesAndEmptyPagesAreLeftOut) {
  const std::string row = kEsc + "*b1W" + "\xF0";
  const auto pages = decodePrintJob("\f\f" + row + "\f\f" + row + row + "\f");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].height, 1);
  EXPECT_EQ(pages[1].height, 2);
  EXPECT_EQ(pages[1].width, 8);
  EXPECT_TRUE(pages[1].dot(3, 1));
  EXPECT_FALSE(pages[1].dot(4, 1));
}

TEST(PrintView, UnknownCommandsAndTextAreSkipped) {
  const std::string row = kEsc + "*b2W" + std::string("\x80\x01", 2);
  const std::string plain = kEsc + "*t75R" + kEsc + "*r0A" + row + row + kEsc + "*rB\f";
  const std::string noisy = kEsc + "E" + kEsc + "&l0O" + kEsc + "(s0p10h0s0b4099T" + kEsc +
                            "*t75R" + kEsc + "&p3X" + "abc" + kEsc + "*r0A" + row + kEsc + "*v1N" +
                            row + kEsc + "*rB\f" + kEsc + "E";
  const auto a = decodePrintJob(plain);
  const auto b = decodePrintJob(noisy);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].ink, b[0].ink);
  EXPECT_EQ(a[0].width, 16);
}

TEST(PrintView, BrokenAndHostileJobsDecodeWithinTheLimits) {
  test::TestRig rig;
  drawPattern(rig);
  const std::string pcl = dumpLaserJet(rig, 300, state::kTrue);
  const std::string escp = dumpEpson(rig);
  DecodeLimits limits;
  limits.maxWidth = 600;
  limits.maxHeight = 700;
  limits.maxPages = 3;
  std::vector<std::string> jobs = {pcl.substr(0, 1),
                                   pcl.substr(0, 8),
                                   pcl.substr(0, 5000),
                                   escp.substr(0, 2),
                                   escp.substr(0, 700),
                                   kEsc + "*b999999999W",
                                   kEsc + "*p-99999999999Y" + kEsc + "*b1W\xff",
                                   kEsc + "L\xff\xff",
                                   kEsc + "*",
                                   kEsc + "*\x27\xff\xff",
                                   kEsc + "*p+99999999Y" + kEsc + "*b1W\xff",
                                   std::string(50, '\f'),
                                   kEsc + "*r" + std::string(1000, '1'),
                                   escp + escp + escp + escp};
  std::mt19937 random(7);
  for (int n = 0; n < 200; ++n) {
    std::string job = n % 2 ? pcl.substr(0, 3000) : escp.substr(0, 3000);
    for (int k = 0; k < 30; ++k) job[random() % job.size()] = static_cast<char>(random());
    jobs.push_back(job);
  }
  for (const auto& job : jobs) {
    const auto pages = decodePrintJob(job, limits);
    ASSERT_LE(pages.size(), 3u);
    for (const auto& page : pages) {
      ASSERT_GE(page.width, 1);
      ASSERT_LE(page.width, limits.maxWidth);
      ASSERT_LE(page.height, limits.maxHeight);
      ASSERT_EQ(page.ink.size(), static_cast<std::size_t>(page.width * page.height));
    }
  }
}

TEST(PrintView, SeedCorpusDecodes) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FENK_PRINTVIEW_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    decodePrintJob(job);
    ++files;
  }
  EXPECT_GE(files, 2);
}

}  // namespace
}  // namespace fenk::printview
