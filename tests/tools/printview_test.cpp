// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-printview: the decoder (the dumps decode to the screen they were made from, under
// the quarter turn; page breaks, unknown commands and broken jobs), the upright and
// as-printed pictures, the PNG and PDF files the command writes, its command line, and
// the print-to-PDF printer route of a whole headless run.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "e2e/run_folder.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "print/escp_bitimage_dump.h"
#include "print/pcl_raster_dump.h"
#include "printview/job_decoder.h"
#include "printview/job_io.h"
#include "printview/page_picture.h"
#include "support/memory_printer.h"
#include "support/standard_streams.h"
#include "support/test_files.h"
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

TEST(PrintView, AnEpsonJobWithoutItsFormFeedAndALaserJetJobAfterItAreTwoPages) {
  test::TestRig rig;
  drawPattern(rig);
  const std::string epson = dumpEpson(rig);
  const std::string laserJet = dumpLaserJet(rig, 75, state::kFalse);
  const auto pages = decodePrintJob(epson + laserJet + epson);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].ink, decodePrintJob(epson)[0].ink);
  EXPECT_EQ(pages[1].ink, decodePrintJob(laserJet)[0].ink);
  EXPECT_EQ(pages[2].ink, pages[0].ink);
  EXPECT_EQ(pages[1].description(), "PCL raster, 75 dpi");
}

TEST(PrintView, SeedCorpusDecodes) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FENK_PRINTVIEW_CORPUS)) {
    decodePrintJob(test::slurp(entry.path()));
    ++files;
  }
  EXPECT_GE(files, 2);
}

// Upright, the picture is the screen the right way up: a LaserJet pixel (x, y) is the dots
// (x, 2y) and (x, 2y + 1) at the raster resolution both ways; an Epson pixel is two dots
// one above the other, 72 dots per inch across and 120 down, below the blank head travel
// of the blank lines. As printed, the picture is the decoded page itself.
TEST(PrintView, UprightPicturesShowTheScreenTheRightWayUp) {
  test::TestRig rig;
  drawPattern(rig);
  const PrintedPage laserJet = decodePrintJob(dumpLaserJet(rig, 150, state::kFalse))[0];
  const PagePicture lj(laserJet, Orientation::upright);
  ASSERT_EQ(lj.width(), 640);
  ASSERT_EQ(lj.height(), 560);
  EXPECT_EQ(lj.dpiX(), 150);
  EXPECT_EQ(lj.dpiY(), 150);
  const SquarePixels ljSquare = squarePixels(lj);
  EXPECT_EQ(ljSquare.dpi, 150);
  EXPECT_EQ(ljSquare.scaleX * ljSquare.scaleY, 1);

  const PrintedPage epson = decodePrintJob(dumpEpson(rig))[0];
  const PagePicture ep(epson, Orientation::upright);
  ASSERT_EQ(ep.width(), 82 * 8);
  ASSERT_EQ(ep.height(), 24 * 12 + 576);
  EXPECT_EQ(ep.dpiX(), 72);
  EXPECT_EQ(ep.dpiY(), 120);
  const SquarePixels epSquare = squarePixels(ep);
  EXPECT_EQ(epSquare.dpi, 360);
  EXPECT_EQ(epSquare.scaleX, 5);
  EXPECT_EQ(epSquare.scaleY, 3);

  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 280; ++y) {
      const int colour = rig.pixel(0, x, y);
      ASSERT_EQ(lj.ink(x, 2 * y), colour != 0) << "(" << x << "," << y << ")";
      ASSERT_EQ(lj.ink(x, 2 * y + 1), colour != 0) << "(" << x << "," << y << ")";
      ASSERT_EQ(ep.ink(8 + x, 296 + 2 * y), (colour & 10) != 0) << "(" << x << "," << y << ")";
      ASSERT_EQ(ep.ink(8 + x, 297 + 2 * y), (colour & 5) != 0) << "(" << x << "," << y << ")";
    }
  for (int x = 0; x < ep.width(); ++x)
    for (int y = 0; y < 296; ++y) ASSERT_FALSE(ep.ink(x, y)) << "(" << x << "," << y << ")";

  for (const PrintedPage* page : {&laserJet, &epson}) {
    const PagePicture printed(*page, Orientation::asPrinted);
    ASSERT_EQ(printed.width(), page->width);
    ASSERT_EQ(printed.height(), page->height);
    EXPECT_EQ(printed.dpiX(), page->pcl ? 150 : 120);
    EXPECT_EQ(printed.dpiY(), page->pcl ? 150 : 72);
    for (int y = 0; y < page->height; ++y)
      for (int x = 0; x < page->width; ++x) ASSERT_EQ(printed.ink(x, y), page->dot(x, y));
  }
}

// A greyscale picture read back from a PNG or PGM file.
struct Grey {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool black(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] < 128;
  }
};

Grey readPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Grey grey;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return grey;
  image.format = PNG_FORMAT_GRAY;
  grey.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, grey.pixels.data(), 0, nullptr)) {
    grey.width = static_cast<int>(image.width);
    grey.height = static_cast<int>(image.height);
  }
  return grey;
}

// Binary PGM ("P5"), as pdftoppm -gray writes it.
Grey readPgm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Grey grey;
  in >> magic >> grey.width >> grey.height >> maxValue;
  in.get();
  if (magic != "P5" || maxValue != 255) return {};
  grey.pixels.resize(static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height));
  in.read(reinterpret_cast<char*>(grey.pixels.data()),
          static_cast<std::streamsize>(grey.pixels.size()));
  return in ? grey : Grey{};
}

// The resolution a PNG records (pHYs: pixels per metre across and down, unit 1).
std::pair<unsigned, unsigned> pngResolution(const std::string& png) {
  const auto at = png.find("pHYs");
  if (at == std::string::npos || png.size() < at + 13 || png[at + 12] != 1) return {0, 0};
  auto word = [&](std::size_t i) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[i + k]);
    return v;
  };
  return {word(at + 4), word(at + 8)};
}

using ToolRun = test::ProgramRun;

// Runs of the fenk-printview command in a folder of their own.
class PrintViewCommand : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::freshFolder("fenk-printview"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // `args` as the shell reads them, after the command's name, in the folder; with
  // `pipe`, that command's output is the standard input.
  ToolRun run(const std::string& args, const std::string& pipe = "") {
    return test::runShell(
        dir_, (pipe.empty() ? "" : pipe + " | ") + "'" FENK_PRINTVIEW_BINARY "' " + args);
  }
  // Another program, by its name in PATH, in the folder.
  ToolRun tool(const std::string& program, std::vector<std::string> args) {
    test::Launch launch;
    launch.program = program;
    launch.args = std::move(args);
    launch.env = test::environmentWith({}, {});
    launch.dir = dir_;
    return test::runProgram(launch);
  }
  void write(const std::string& name, const std::string& bytes) { test::spit(dir_ / name, bytes); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // The job of both dumps of the pattern, a LaserJet page at 75 DPI and an Epson page.
  void writeBothDumps(const std::string& name) {
    test::TestRig rig;
    drawPattern(rig);
    write(name, dumpLaserJet(rig, 75, state::kFalse) + dumpEpson(rig));
  }

  std::filesystem::path dir_;
};

// --as-printed gives the pictures of earlier versions exactly: one pixel per printer dot,
// the paper's orientation; only the pHYs chunk is new. By default the pages are upright
// and the Epson page has square pixels: each upright dot a block of 5 × 3 pixels.
TEST_F(PrintViewCommand, PngPagesAsPrintedAndUprightWithTheirResolution) {
  test::TestRig rig;
  drawPattern(rig);
  const std::string job = dumpLaserJet(rig, 75, state::kFalse) + dumpEpson(rig);
  write("LPT1.PRN", job);
  const auto pages = decodePrintJob(job);
  ASSERT_EQ(pages.size(), 2u);

  ToolRun r = run("--as-printed LPT1.PRN");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "LPT1-1.png: 560 x 640 dots, PCL raster, 75 dpi\n"
            "LPT1-2.png: 864 x 656 dots, ESC/P bit image, 120 x 72 dpi\n");
  EXPECT_EQ(r.err, "");
  const std::pair<unsigned, unsigned> asPrintedResolution[] = {{2953, 2953}, {4724, 2835}};
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const std::string name = "LPT1-" + std::to_string(n + 1) + ".png";
    const Grey png = readPng(dir_ / name);
    ASSERT_EQ(png.width, pages[n].width);
    ASSERT_EQ(png.height, pages[n].height);
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x)
        ASSERT_EQ(png.black(x, y), pages[n].dot(x, y)) << "(" << x << "," << y << ")";
    EXPECT_EQ(pngResolution(test::slurp(dir_ / name)), asPrintedResolution[n]);
  }

  r = run("LPT1.PRN page");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "page-1.png: 640 x 560 dots, PCL raster, 75 dpi\n"
            "page-2.png: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n");
  const std::pair<unsigned, unsigned> squareResolution[] = {{2953, 2953}, {14173, 14173}};
  const int scaleX[] = {1, 5}, scaleY[] = {1, 3};
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const std::string name = "page-" + std::to_string(n + 1) + ".png";
    const PagePicture upright(pages[n], Orientation::upright);
    const Grey png = readPng(dir_ / name);
    ASSERT_EQ(png.width, upright.width() * scaleX[n]);
    ASSERT_EQ(png.height, upright.height() * scaleY[n]);
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x)
        ASSERT_EQ(png.black(x, y), upright.ink(x / scaleX[n], y / scaleY[n]))
            << "(" << x << "," << y << ")";
    EXPECT_EQ(pngResolution(test::slurp(dir_ / name)), squareResolution[n]);
  }
}

// What the PDF holds on --paper printed: one page per printed page at the size of the
// printed area, its dots sharp, so that a rendering at the dots' resolution gives the
// upright picture back.
TEST_F(PrintViewCommand, PdfPagesHaveThePrintedSizeAndShowTheUprightPicture) {
  writeBothDumps("LPT1.PRN");
  const ToolRun r = run("--pdf --paper printed LPT1.PRN");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "LPT1.pdf, page 1: 640 x 560 dots, PCL raster, 75 dpi\n"
            "LPT1.pdf, page 2: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n");
  const std::string pdf = test::slurp(dir_ / "LPT1.pdf");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  // 640 / 75 × 72 by 560 / 75 × 72 points, and 656 / 72 × 72 by 864 / 120 × 72.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 614.4 537.6 ]"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 656 518.4 ]"), std::string::npos);

  // Rendered at the dots' resolution, each page equals its PNG page (checked against the
  // upright picture above).
  if (test::runShell(".", "command -v pdftoppm").status != 0)
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the pages are not rendered";
  ASSERT_EQ(run("LPT1.PRN").status, 0);
  const struct { int page, dpi; } renderings[] = {{1, 75}, {2, 360}};
  for (const auto& c : renderings) {
    SCOPED_TRACE(c.page);
    const std::string page = std::to_string(c.page);
    ASSERT_EQ(tool("pdftoppm", {"-gray", "-r", std::to_string(c.dpi), "-f", page, "-l", page,
                                "-singlefile", "LPT1.pdf", "rendered"})
                  .status,
              0);
    const Grey rendered = readPgm(dir_ / "rendered.pgm");
    const Grey expected = readPng(dir_ / ("LPT1-" + std::to_string(c.page) + ".png"));
    ASSERT_EQ(rendered.width, expected.width);
    ASSERT_EQ(rendered.height, expected.height);
    int differing = 0;
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x)
        if (rendered.black(x, y) != expected.black(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
  }
}

// On paper, every page is the sheet (turned with the picture when upright), and the
// locale says which sheet when --paper does not.
TEST_F(PrintViewCommand, PdfPagesOnPaperAreTheSheet) {
  writeBothDumps("LPT1.PRN");
  const struct {
    const char* args;
    const char* mediaBox;
  } cases[] = {
      {"--paper a4", "/MediaBox [ 0 0 841.889764 595.275591 ]"},
      {"--paper=Letter", "/MediaBox [ 0 0 792 612 ]"},
      {"--as-printed --paper letter", "/MediaBox [ 0 0 612 792 ]"},
      {"--as-printed --paper A4", "/MediaBox [ 0 0 595.275591 841.889764 ]"},
      // The C locale's paper is A4.
      {"", "/MediaBox [ 0 0 841.889764 595.275591 ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(dir_ / "LPT1.pdf");
    const ToolRun r =
        test::runShell(dir_, std::string("LC_ALL= LANG= LC_PAPER=C '") +
                                 FENK_PRINTVIEW_BINARY "' --pdf " + c.args + " LPT1.PRN");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pdf = test::slurp(dir_ / "LPT1.pdf");
    std::size_t boxes = 0;
    for (std::size_t at = pdf.find(c.mediaBox); at != std::string::npos;
         at = pdf.find(c.mediaBox, at + 1))
      ++boxes;
    EXPECT_EQ(boxes, 2u) << "both pages on the sheet";
  }
  EXPECT_EQ(run("--pdf --paper a5 LPT1.PRN").status, 2);
}

TEST_F(PrintViewCommand, CommandLineHelpVersionAndStatuses) {
  write("empty.prn", "");
  write("text.prn", "Hello, printer\r\n\f");
  write("job.prn", kEsc + "*b1W\xF0");
  const struct {
    const char* args;
    int status;
    const char* out;  // a part of standard output ("" for none at all)
    const char* err;  // a part of standard error ("" for none at all)
  } cases[] = {
      {"--help", 0, "Usage: fenk-printview [OPTIONS] JOBFILE [OUTPREFIX]", ""},
      {"-h", 0, "Exit status:", ""},
      {"--pdf job.prn --help x y", 0, "--as-printed", ""},
      {"--version", 0, "fenk-printview (fenk) " FENK_PRINTVIEW_VERSION "\nCopyright (C) ", ""},
      {"-V", 0, "License GPLv3+", ""},
      {"", 2, "", "no job file given"},
      {"-x job.prn", 2, "", "unknown option '-x'"},
      {"--pdfs job.prn", 2, "", "unknown option '--pdfs'"},
      {"--HELP", 2, "", "unknown option '--HELP'"},
      {"job.prn -o", 2, "", "option -o needs a file name"},
      {"--output= job.prn", 2, "", "needs a file name"},
      {"job.prn a b", 2, "", "too many words: 'b'"},
      {"-o x job.prn y", 2, "", "not both"},
      {"missing.prn", 1, "", "cannot read missing.prn: No such file or directory"},
      {"empty.prn", 1, "", "no printed page in empty.prn"},
      {"text.prn", 1, "", "no printed page in text.prn"},
      {"job.prn no-such-folder/x", 1, "", "no-such-folder/x-1.png: cannot create: No such file"},
      {"--pdf -o no-such-folder/x.pdf job.prn", 1, "", "no-such-folder/x.pdf: cannot create"},
      {"--pdf -o /dev/full job.prn", 1, "", "/dev/full: No space left on device"},
      {"-- job.prn", 0, "job-1.png: 1 x 8 dots", ""},
      {"--output=named.png job.prn", 0, "named-1.png: 1 x 8 dots, PCL raster, 75 dpi\n", ""},
      {"-oglued.png job.prn", 0, "glued-1.png: 1 x 8 dots", ""},
      {"-x job.prn", 2, "", "\nTry 'fenk-printview --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    // An empty expected part stands for no output at all.
    EXPECT_TRUE(*c.out ? r.out.find(c.out) != std::string::npos : r.out.empty()) << r.out;
    EXPECT_TRUE(*c.err ? r.err.find(c.err) != std::string::npos : r.err.empty()) << r.err;
  }
  EXPECT_FALSE(exists("no-such-folder"));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A job is read only up to the bound: a huge sparse file is refused without reading it,
// an endless stream once the bound is passed.
TEST_F(PrintViewCommand, AJobLargerThanTheBoundIsRefused) {
  const std::string row = kEsc + "*b1W\xF0";
  write("huge.prn", row);
  std::filesystem::resize_file(dir_ / "huge.prn", std::uintmax_t{8} << 30);
  write("just.prn", row + std::string(kMaxJobBytes - row.size(), '\0'));
  const std::string refusal = "larger than " + std::to_string(kMaxJobBytes) +
                              " bytes, more than any job of fenk's dumps holds; nothing written\n";
  struct {
    const char* args;
    std::string err;
  } cases[] = {{"huge.prn", "fenk-printview: huge.prn: " + refusal},
               {"- </dev/zero", "fenk-printview: standard input: " + refusal},
               {"--pdf - <huge.prn", "fenk-printview: standard input: " + refusal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(exists("fenk-print-1.png"));
  EXPECT_FALSE(exists("fenk-print.pdf"));
  EXPECT_EQ(run("just.prn").status, 0);  // exactly at the bound
}

// A named output is staged: the job itself is never written over, and a write that
// fails (here past a file size limit, with SIGXFSZ at its default as a shell leaves it)
// keeps the old file whole and leaves no temporary file.
TEST_F(PrintViewCommand, NamedOutputsReplaceTheOldFileOnlyWhenWholeAndNeverTheJob) {
  writeBothDumps("job.pdf");
  writeBothDumps("j-1.png");
  const std::string job = test::slurp(dir_ / "job.pdf");
  for (const char* args : {"--pdf job.pdf", "j-1.png j"}) {
    SCOPED_TRACE(args);
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 1);
    const std::string self =
        std::string(args).find("pdf") != std::string::npos ? "job.pdf" : "j-1.png";
    EXPECT_NE(
        r.err.find("fenk-printview: " + self + ": is the job being read: it is not written over\n"),
        std::string::npos)
        << r.err;
  }
  EXPECT_EQ(test::slurp(dir_ / "job.pdf"), job);
  EXPECT_EQ(test::slurp(dir_ / "j-1.png"), job);

  write("old.pdf", "the old PDF");
  write("old-1.png", "the old page");
  for (const char* args : {"--pdf -o old.pdf job.pdf", "job.pdf old"}) {
    SCOPED_TRACE(args);
    const ToolRun r =
        test::runShell(dir_, "ulimit -f 2; '" FENK_PRINTVIEW_BINARY "' " + std::string(args));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  }
  EXPECT_EQ(test::slurp(dir_ / "old.pdf"), "the old PDF");
  EXPECT_EQ(test::slurp(dir_ / "old-1.png"), "the old page");
  EXPECT_EQ(test::entries(dir_),
            (std::set<std::string>{"j-1.png", "j-2.png", "job.pdf", "old-1.png", "old.pdf"}));

  ASSERT_EQ(run("--pdf -o old.pdf job.pdf").status, 0);
  EXPECT_EQ(test::slurp(dir_ / "old.pdf").substr(0, 5), "%PDF-");
}

// A named output is staged under its folder's save lock, as fenk's saves are: while a
// fenk saves in the folder the pages wait, and are written once the lock is given up.
TEST_F(PrintViewCommand, NamedOutputsWaitForASaveInTheirFolder) {
  writeBothDumps("job.prn");
  platform::FolderLock lock;
  ASSERT_EQ(platform::lockFolder(platform::systemHostFiles(), dir_.string(), 0, lock), 0);
  test::Launch launch;
  launch.program = FENK_PRINTVIEW_BINARY;
  launch.args = {"job.prn", "out"};
  launch.env = test::environmentWith({}, {});
  launch.dir = dir_;
  test::RunningProgram printview(launch);
  ASSERT_TRUE(printview.started());
  for (int k = 0; k < 10; ++k) {
    ::usleep(50'000);
    ASSERT_FALSE(printview.ended()) << "it did not wait for the lock";
    ASSERT_EQ(test::entries(dir_), (std::set<std::string>{"job.prn"}));
  }
  platform::unlockFolder(platform::systemHostFiles(), lock);
  const ToolRun r = printview.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::entries(dir_), (std::set<std::string>{"job.prn", "out-1.png", "out-2.png"}));
}

// With its standard descriptors closed the command finds /dev/null on them, and the job
// it reads takes a descriptor of its own.
TEST_F(PrintViewCommand, ClosedStandardStreamsAreOpenedOnDevNull) {
  test::TestRig rig;
  drawPattern(rig);
  test::Launch launch;
  launch.program = FENK_PRINTVIEW_BINARY;
  launch.args = {"job.fifo", "out"};
  launch.env = test::environmentWith({}, {});
  launch.dir = dir_;
  const test::ClosedStreamsRun r =
      test::runWithClosedStreams(launch, dir_ / "job.fifo", dumpLaserJet(rig, 75, state::kFalse));
  for (const std::string& target : r.streams) EXPECT_EQ(target, "/dev/null");
  EXPECT_EQ(r.run.status, 0);
  EXPECT_TRUE(exists("out-1.png"));
}

// From a pipe every job takes the first free number; a job from a file redirected to
// standard input replaces its pages as one from a named file does.
TEST_F(PrintViewCommand, JobsFromAPipeTakeTheFirstFreeNumber) {
  writeBothDumps("both.prn");
  write("OUT-0002.pdf", "kept");
  const struct {
    const char* pipe;  // the command in front of fenk-printview's standard input
    const char* args;
    const char* out;
  } runs[] = {
      {"cat both.prn", "--pdf -o OUT.pdf -",
       "OUT-0001.pdf, page 1: 640 x 560 dots, PCL raster, 75 dpi\n"
       "OUT-0001.pdf, page 2: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n"},
      {"cat both.prn", "--pdf -o OUT.pdf -",
       "OUT-0003.pdf, page 1: 640 x 560 dots, PCL raster, 75 dpi\n"
       "OUT-0003.pdf, page 2: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n"},
      {"", "--pdf -o OUT.pdf - <both.prn",
       "OUT.pdf, page 1: 640 x 560 dots, PCL raster, 75 dpi\n"
       "OUT.pdf, page 2: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n"},
      {"cat both.prn", "-",
       "fenk-print-0001.png: 640 x 560 dots, PCL raster, 75 dpi\n"
       "fenk-print-0002.png: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n"},
      {"cat both.prn", "-",
       "fenk-print-0003.png: 640 x 560 dots, PCL raster, 75 dpi\n"
       "fenk-print-0004.png: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n"},
      {"", "- <both.prn",
       "fenk-print-1.png: 640 x 560 dots, PCL raster, 75 dpi\n"
       "fenk-print-2.png: 656 x 864 dots, ESC/P bit image, 120 x 72 dpi\n"},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run(c.args, c.pipe);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(test::slurp(dir_ / "OUT-0002.pdf"), "kept");
  // The same document each time, but for the second of its creation date.
  auto withoutDate = [&](const char* name) {
    std::string pdf = test::slurp(dir_ / name);
    const auto at = pdf.find("/CreationDate");
    return at == std::string::npos ? pdf : pdf.erase(at, pdf.find('\n', at) - at);
  };
  for (const char* name : {"OUT-0003.pdf", "OUT.pdf"})
    EXPECT_TRUE(withoutDate(name) == withoutDate("OUT-0001.pdf")) << name;
  EXPECT_EQ(withoutDate("OUT.pdf").substr(0, 5), "%PDF-");
  EXPECT_FALSE(exists("OUT-0004.pdf"));
  EXPECT_FALSE(exists("fenk-print-0005.png"));
}

// Print to PDF as a printer route: a headless run prints its screen to LPT1 (LaserJet,
// 75 DPI, compressed) through fenk-printview, and the PDF's page shows the screen the
// right way up, each pixel two dots high. The header row holds the date and time of the
// run, so it is only checked for ink; the rows above it must match the shot exactly.
TEST_F(PrintViewCommand, PrintToPdfRouteGivesTheDumpedScreenUpright) {
  write("k", "<shot s.png>P11Y1Q");
  const ToolRun fenk = test::runFenk(
      dir_, {},
      test::environmentWith(
          {"FENK_VIDEO=headless", "FENK_KEYS_TIMEOUT=5", "FENK_KEYS=k",
           "FENK_LPT1=|'" FENK_PRINTVIEW_BINARY "' --pdf --paper printed -o OUT.pdf -"},
          {"FENK_KEYS", "FENK_LPT1"}));
  ASSERT_FALSE(fenk.hung);
  EXPECT_EQ(fenk.status, 0) << fenk.err;
  EXPECT_EQ(fenk.out,
            "OUT-0001.pdf, page 1: 640 x 560 dots, PCL raster, 75 dpi\n"
            "FENK terminated correctly.\n");
  const std::string pdf = test::slurp(dir_ / "OUT-0001.pdf");
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 614.4 537.6 ]"), std::string::npos);

  // The shot: any colour but 0 is lit.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir_ / "s.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 640u);
  auto lit = [&](int x, int y) {
    const auto i = 3 * (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x));
    return rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0;
  };

  if (test::runShell(".", "command -v pdftoppm").status != 0)
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the page is not rendered";
  ASSERT_EQ(tool("pdftoppm", {"-gray", "-r", "75", "-singlefile", "OUT-0001.pdf", "page"}).status,
            0);
  const Grey page = readPgm(dir_ / "page.pgm");
  ASSERT_EQ(page.width, 640);
  ASSERT_EQ(page.height, 560);
  int differing = 0, headerInk = 0;
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 640; ++x) {
      if (y >= 272) {
        headerInk += page.black(x, 2 * y);
        continue;
      }
      differing += page.black(x, 2 * y) != lit(x, y);
      differing += page.black(x, 2 * y + 1) != lit(x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(headerInk, 100);  // DATE :dd-MMM-yyyy and TIME : hh:mm:ss
}

}  // namespace
}  // namespace fenk::printview
