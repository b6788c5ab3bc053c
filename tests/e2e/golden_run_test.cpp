// Golden runs: headless runs of the fenk binary from the key scripts listed in
// tests/golden/runs.txt, each in a fresh empty folder, whose shots must equal the
// reviewed images beside the list pixel for pixel (decoded colour numbers, not file
// bytes). A mismatch prints a map of the differing region as colour digits with the
// differing cells marked. The images are rewritten only by tools/regenerate_golden.sh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using fenk::test::slurp;

const fs::path kGoldenDir = fs::path(FENK_SOURCE_DIR) / "tests" / "golden";

// Every run works in /tmp/fenk-golden/<run>, whatever the temporary folder of the
// environment: the file list prints the current directory, so the folder's name is
// part of the picture. Runs from any build tree take turns through the lock file.
const fs::path kRunRoot = "/tmp/fenk-golden";
const char kRunLock[] = "/tmp/fenk-golden.lock";

// Holds the runs' lock while it lives.
class RunLock {
 public:
  RunLock() : fd_(::open(kRunLock, O_CREAT | O_RDWR, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~RunLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct GoldenRun {
  std::string name;
  std::string commandLine;
  std::string script;
  std::vector<std::string> shots;  // the image files the script writes, in order
};

void PrintTo(const GoldenRun& r, std::ostream* os) {
  *os << r.name;
}

// The FILE of every <shot FILE> and <page N FILE> in a key script.
std::vector<std::string> shotsOf(const std::string& script) {
  std::vector<std::string> shots;
  for (std::size_t at = script.find('<'); at != std::string::npos; at = script.find('<', at + 1)) {
    const std::size_t end = script.find('>', at);
    if (end == std::string::npos) break;
    std::istringstream words(script.substr(at + 1, end - at - 1));
    std::string word, file;
    words >> word;
    if (word == "shot" || word == "SHOT") {
      words >> file;
    } else if (word == "page" || word == "PAGE") {
      words >> file >> file;
    }
    if (!file.empty()) shots.push_back(file);
  }
  return shots;
}

std::vector<GoldenRun> loadRuns() {
  std::vector<GoldenRun> runs;
  std::ifstream list(kGoldenDir / "runs.txt");
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t a = line.find('|');
    const std::size_t b = a == std::string::npos ? a : line.find('|', a + 1);
    if (b == std::string::npos) continue;
    GoldenRun r{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1), {}};
    r.shots = shotsOf(r.script);
    runs.push_back(r);
  }
  return runs;
}

// The colour numbers of an 8-bit indexed PNG, row by row; nothing for another kind
// of file (the failure says what was found).
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

std::optional<Picture> readIndexedPng(const fs::path& path, std::string& why) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = "cannot open " + path.string();
    return std::nullopt;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  Picture pic;
  std::vector<png_bytep> rows;
  bool ok = false;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
      png_read_update_info(png, info);
      pic.width = static_cast<int>(png_get_image_width(png, info));
      pic.height = static_cast<int>(png_get_image_height(png, info));
      pic.pixels.assign(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height),
                        0);
      rows.resize(static_cast<std::size_t>(pic.height));
      for (int y = 0; y < pic.height; ++y)
        rows[static_cast<std::size_t>(y)] = &pic.pixels[static_cast<std::size_t>(y * pic.width)];
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
      ok = true;
    } else {
      why = path.string() + " is not an indexed PNG";
    }
  } else if (why.empty()) {
    why = path.string() + " is not a readable PNG";
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::fclose(f);
  if (!ok) return std::nullopt;
  return pic;
}

char hexDigit(int c) {
  return "0123456789ABCDEF"[c & 15];
}

// The differing region of two pictures of one size: the count, the bounding box and,
// for a window of 48 × 24 pixels around the first differing pixel (in reading order),
// the expected and the actual colour of each pixel as a hex digit, differing pixels
// marked with '#' in a third map.
std::string differenceMap(const Picture& want, const Picture& got) {
  int count = 0, left = want.width, right = -1, top = want.height, bottom = -1;
  int firstX = 0, firstY = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (want.at(x, y) != got.at(x, y)) {
        if (count++ == 0) {
          firstX = x;
          firstY = y;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (count == 0) return "";
  std::ostringstream out;
  out << count << " pixels differ, within x " << left << " … " << right << ", y " << top << " … "
      << bottom << " (text rows " << top / 8 + 1 << " … " << bottom / 8 + 1 << ", columns "
      << left / 8 + 1 << " … " << right / 8 + 1 << ")\n";
  const int x0 = std::max(0, std::min(firstX - 16, want.width - 48));
  const int y0 = std::max(0, std::min(firstY - 4, want.height - 24));
  const int x1 = std::min(want.width, x0 + 48), y1 = std::min(want.height, y0 + 24);
  out << "from x " << x0 << ", y " << y0 << ": expected | actual | differing (#)\n";
  for (int y = y0; y < y1; ++y) {
    std::string e, g, d;
    for (int x = x0; x < x1; ++x) {
      e += hexDigit(want.at(x, y));
      g += hexDigit(got.at(x, y));
      d += want.at(x, y) == got.at(x, y) ? '.' : '#';
    }
    char label[16];
    std::snprintf(label, sizeof label, "y %3d  ", y);
    out << label << e << " | " << g << " | " << d << "\n";
  }
  return out.str();
}

class GoldenRuns : public testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenRuns, ShotsMatchTheReviewedImages) {
  const GoldenRun& run = GetParam();
  ASSERT_FALSE(run.shots.empty()) << "the script of " << run.name << " takes no shot";
  const RunLock lock;
  ASSERT_TRUE(lock.held()) << "cannot open " << kRunLock;
  const fs::path dir = kRunRoot / run.name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  ASSERT_TRUE(fs::is_directory(dir)) << "cannot make the run folder " << dir;
  std::ofstream(dir / "keys", std::ios::binary) << run.script;
  const std::string cmd = "cd '" + dir.string() +
                          "' && env -u FENK_PORT -u FENK_PORT_LOG -u FENK_FONT FENK_VIDEO=headless "
                          "FENK_SOUND=off FENK_KEYS=keys FENK_KEYS_TIMEOUT=10 '" FENK_BINARY "' " +
                          run.commandLine + " >out.txt 2>err.txt";
  const int raw = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir / "err.txt");
  EXPECT_EQ(slurp(dir / "out.txt"), "FENK terminated correctly.\n");

  for (const std::string& shot : run.shots) {
    SCOPED_TRACE(shot);
    std::string why;
    const auto want = readIndexedPng(kGoldenDir / shot, why);
    ASSERT_TRUE(want) << why << " (tools/regenerate_golden.sh writes it)";
    const auto got = readIndexedPng(dir / shot, why);
    ASSERT_TRUE(got) << why;
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    const std::string map = differenceMap(*want, *got);
    EXPECT_TRUE(map.empty()) << shot << " differs from tests/golden/" << shot << ":\n" << map;
  }
  fs::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRuns, testing::ValuesIn(loadRuns()),
                         [](const testing::TestParamInfo<GoldenRun>& p) {
                           std::string name;
                           for (char c : p.param.name) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

}  // namespace
