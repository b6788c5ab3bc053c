// SPDX-License-Identifier: GPL-3.0-or-later
// Golden runs: whole runs of fenk from the recipes in tests/golden/runs.txt, each in a
// fresh folder (empty, or holding the example pairs its recipe names), whose shots,
// port logs, printer jobs, saved pairs and exports must equal the reviewed files
// beside the list. Shots are compared pixel for pixel (decoded colour numbers), every
// other file byte for byte. A mismatch prints, for a shot, a map of the differing
// region as colour digits with the differing cells marked, and for another file a hex
// view of the bytes around the first difference.
//
// With FENK_UPDATE_GOLDEN=1 the runs rewrite the reference files that differ instead
// of failing (tools/regenerate_golden.sh runs them so); each rewrite is looked at
// before it is committed, because the tests take whatever is committed as correct.
//
// A run on the test clock runs the program inside this process on the headless
// platform, with a fixed date and time of day and a clock that moves only while the
// program waits or pauses, so that the count of status reads in a port log and the
// header of a printed page are the same on every run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/headless/headless_platform.h"
#include "platform/input/key_script.h"
#include "platform/platform.h"
#include "platform/screen/png_writer.h"
#include "state/scope_state.h"
#include "support/example_pairs.h"
#include "support/pass_through_files.h"
#include "support/program_run.h"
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

bool updating() {
  const char* v = std::getenv("FENK_UPDATE_GOLDEN");
  return v && std::string(v) == "1";
}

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

enum class Runner { binary, testClock };

struct GoldenRun {
  std::string name;
  Runner runner = Runner::binary;
  std::vector<std::string> env;       // "NAME=value" entries on top of the headless run's
  std::vector<std::string> examples;  // the example pairs its folder starts with
  std::string commandLine;
  std::vector<std::string> files;  // the other files the run writes, compared byte for byte
  std::vector<std::string> given;  // the names of the empty files the run starts with
  std::string script;
  std::vector<std::string> shots;  // the image files the script writes, in order
  std::string error;               // what is wrong with the recipe, if anything
};

void PrintTo(const GoldenRun& r, std::ostream* os) {
  *os << r.name;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One recipe line: name|runner|environment|command line|files|key script.
GoldenRun parseRun(const std::string& line) {
  GoldenRun r;
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    const std::size_t bar = line.find('|', at);
    if (bar == std::string::npos) break;
    fields.push_back(line.substr(at, bar - at));
    at = bar + 1;
  }
  r.name = fields.empty() ? line : fields[0];
  if (fields.size() < 5) {
    r.error = "a recipe needs six fields separated by |";
    return r;
  }
  if (fields[1] == "test-clock") {
    r.runner = Runner::testClock;
  } else if (fields[1] != "fenk") {
    r.error = "the runner is fenk or test-clock, not " + fields[1];
  }
  for (std::string& w : words(fields[2])) {
    if (w.rfind("examples/", 0) == 0) {
      r.examples.push_back(w.substr(std::string("examples/").size()));
      continue;
    }
    if (w[0] != '+') {
      r.env.push_back(std::move(w));
      continue;
    }
    // "+NAME": an empty file of that name, \xNN standing for the byte NN.
    std::string name;
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (w.compare(i, 2, "\\x") == 0 && i + 3 < w.size() &&
          std::isxdigit(static_cast<unsigned char>(w[i + 2])) &&
          std::isxdigit(static_cast<unsigned char>(w[i + 3]))) {
        name += static_cast<char>(std::stoi(w.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        name += w[i];
      }
    }
    r.given.push_back(std::move(name));
  }
  r.commandLine = fields[3];
  r.files = words(fields[4]);
  r.script = line.substr(at);
  const fenk::platform::KeyScriptParse parsed = fenk::platform::parseKeyScript(r.script);
  if (!parsed.error.empty()) r.error = "the key script: " + parsed.error;
  for (const auto& step : parsed.steps)
    if (step.kind == fenk::platform::ScriptStep::Kind::Shot) r.shots.push_back(step.file);
  return r;
}

std::vector<GoldenRun> loadRuns() {
  std::vector<GoldenRun> runs;
  std::ifstream list(kGoldenDir / "runs.txt");
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    runs.push_back(parseRun(line));
  }
  return runs;
}

// What a run did: its exit status, what it wrote to standard output and error.
struct RunOutcome {
  int status = -1;
  std::string out, err;
};

RunOutcome runBinary(const GoldenRun& run, const fs::path& dir) {
  std::vector<std::string> set = {"FENK_VIDEO=headless", "FENK_SOUND=off", "FENK_KEYS=keys",
                                  "FENK_KEYS_TIMEOUT=10"};
  set.insert(set.end(), run.env.begin(), run.env.end());
  fenk::test::Launch launch;
  launch.program = FENK_BINARY;
  launch.args = words(run.commandLine);
  launch.env = fenk::test::environmentWith(set, {"FENK_*"});
  launch.dir = dir;
  const fenk::test::ProgramRun r = fenk::test::runProgram(launch);
  return {r.hung ? -1 : r.status, r.out, r.err + (r.hung ? "(the run hung and was killed)" : "")};
}

// The test clock: the date and time of day stand still, and the monotonic count moves
// only by the waits and pauses of the video below.
class TestClock final : public fenk::platform::TimeSource {
 public:
  fenk::platform::LocalTime now() const override { return {2026, 12, 21, 9, 5, 7, 62}; }
  std::int64_t monotonic_ms() const override { return us / 1000; }
  std::int64_t monotonic_us() const override { return us; }
  std::int64_t us = 0;
};

// Headless video whose waits take no time on the host: each moves the test clock on
// by its length (a wait without limit by a second).
class WaitlessVideo final : public fenk::platform::VideoBackend {
 public:
  explicit WaitlessVideo(TestClock& clock) : clock_(clock) {}
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const fenk::platform::ScreenModel&) override {}
  void pumpEvents(fenk::platform::KeyBuffer&, int timeout_ms) override {
    clock_.us += timeout_ms < 0 ? 1'000'000 : std::int64_t{timeout_ms} * 1000;
  }
  void pause_us(fenk::platform::KeyBuffer&, int us) override { clock_.us += std::max(us, 0); }
  bool hasKeyboard() const override { return false; }

 private:
  TestClock& clock_;
};

// Runs the program in this process in `dir`, as the binary would run it headless with
// the run's settings, on the test clock.
// The host's files on a disk whose free space never changes, as F shows it.
class FixedFreeSpace final : public fenk::test::PassThroughFiles {
 public:
  std::optional<std::uint64_t> freeBytes(const std::string&) override { return 1457664; }
};

RunOutcome runOnTestClock(const GoldenRun& run, const fs::path& dir) {
  RunOutcome outcome;
  std::string portLog;
  std::array<std::string, 3> printerRoutes;
  for (const std::string& e : run.env) {
    const std::string name = e.substr(0, e.find('=')), value = e.substr(e.find('=') + 1);
    if (name == "FENK_PORT_LOG") {
      portLog = value;
    } else if (name.size() == 9 && name.rfind("FENK_LPT", 0) == 0 && name[8] >= '1' &&
               name[8] <= '3') {
      printerRoutes[static_cast<std::size_t>(name[8] - '1')] = value;
    } else {
      outcome.err = "a run on the test clock takes FENK_PORT_LOG and FENK_LPTn only, not " + e;
      return outcome;
    }
  }
  fenk::platform::KeyScript script;
  if (!fenk::platform::parseKeyScript(run.script, script, outcome.err)) return outcome;

  const fs::path oldDir = fs::current_path();
  fs::current_path(dir);
  std::ostringstream textOut;
  std::string starved;
  FixedFreeSpace disk;  // outlives the platform that uses it
  {
    fenk::platform::HeadlessParts parts;
    auto clock = std::make_unique<TestClock>();
    parts.video = std::make_unique<WaitlessVideo>(*clock);
    parts.time = std::move(clock);
    parts.printerRoutes = printerRoutes;
    parts.commandLine = run.commandLine;
    parts.textOut = &textOut;
    const std::unique_ptr<fenk::platform::Platform> made =
        fenk::platform::makeHeadlessPlatform(std::move(parts));
    fenk::platform::Platform& io = *made;
    io.files.useHostFiles(disk);
    if (io.ports.configure("sim", portLog, outcome.err)) {
      io.keys.setTimeout_s(10);
      io.keys.setOnStarved([&](const std::string& why) {
        starved = why;
        io.keys.requestQuit();
      });
      const fenk::platform::ScreenModel& model = io.screen.model();
      io.keys.setShotWriter([&](const std::string& file, int page) {
        std::string why;
        const int which = page < 0 ? model.shownPage() : page;
        if (!fenk::platform::writeIndexedPng(file, model.pageData(which),
                                             fenk::platform::kScreenWidth,
                                             fenk::platform::kScreenHeight, why))
          outcome.err += "shot not written: " + why + "\n";
      });
      io.keys.setScript(std::move(script));
      auto state = std::make_unique<fenk::state::ScopeState>();
      io.ports.setSimulationSettings(&state->current);
      outcome.status = fenk::app::runProgram(*state, io);
    }
  }
  fs::current_path(oldDir);
  outcome.out = textOut.str();
  // A run whose script runs dry ends as the binary's does: status 3 and the reason.
  if (!starved.empty()) {
    outcome.status = 3;
    outcome.err += "fenk: " + starved + "\n";
  }
  return outcome;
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

// The bytes of two files around the first place they differ, sixteen to a line, the
// expected line above the actual one and the differing bytes marked under them; "" when
// they are equal.
std::string hexView(const std::string& want, const std::string& got) {
  if (want == got) return "";
  std::size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  const auto lineOf = [&](std::size_t at) {
    return std::count(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
  };
  std::ostringstream out;
  out << "expected " << want.size() << " bytes, got " << got.size()
      << "; the first difference is at byte " << first << " (line " << lineOf(first)
      << " of the expected bytes read as text)\n";
  const std::size_t from = first >= 32 ? (first - 32) / 16 * 16 : 0;
  const std::size_t to = std::min(std::max(want.size(), got.size()), from + 96);
  const auto line = [](const std::string& bytes, std::size_t at) {
    std::string hex, text;
    char cell[4];
    for (std::size_t i = at; i < at + 16; ++i) {
      if (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::snprintf(cell, sizeof cell, "%02X ", b);
        hex += cell;
        text += b >= 32 && b < 127 ? static_cast<char>(b) : '.';
      } else {
        hex += "   ";
      }
    }
    return hex + " " + text;
  };
  for (std::size_t at = from; at < to; at += 16) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08zX", at);
    std::string marks;
    for (std::size_t i = at; i < at + 16; ++i) {
      const bool same = i < want.size() && i < got.size() && want[i] == got[i];
      marks += same || (i >= want.size() && i >= got.size()) ? "   " : "^^ ";
    }
    out << "expected " << offset << "  " << line(want, at) << "\n"
        << "actual   " << offset << "  " << line(got, at) << "\n";
    if (marks.find('^') != std::string::npos) out << "                  " << marks << "\n";
  }
  return out.str();
}

void rewrite(const fs::path& from, const std::string& name) {
  std::error_code ec;
  fs::copy_file(from, kGoldenDir / name, fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << "cannot rewrite tests/golden/" << name << ": " << ec.message();
  std::cout << "rewrote tests/golden/" << name << "\n";
}

// A shot against its reference, or the reference rewritten when it differs.
void checkShot(const fs::path& dir, const std::string& shot) {
  SCOPED_TRACE(shot);
  std::string why;
  const auto got = readIndexedPng(dir / shot, why);
  ASSERT_TRUE(got) << why;
  const auto want = readIndexedPng(kGoldenDir / shot, why);
  const bool same = want && got->width == want->width && got->height == want->height &&
                    differenceMap(*want, *got).empty();
  if (updating()) {
    if (!same) rewrite(dir / shot, shot);
    return;
  }
  ASSERT_TRUE(want) << why << " (FENK_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(got->width, want->width);
  ASSERT_EQ(got->height, want->height);
  EXPECT_TRUE(same) << shot << " differs from tests/golden/" << shot << ":\n"
                    << differenceMap(*want, *got);
}

// Another file against its reference, byte for byte, or the reference rewritten.
void checkFile(const fs::path& dir, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(fs::is_regular_file(dir / name)) << "the run wrote no " << name;
  const std::string got = slurp(dir / name);
  const bool known = fs::is_regular_file(kGoldenDir / name);
  const std::string want = slurp(kGoldenDir / name);
  if (updating()) {
    if (!known || want != got) rewrite(dir / name, name);
    return;
  }
  ASSERT_TRUE(known) << "no tests/golden/" << name << " (FENK_UPDATE_GOLDEN=1 writes it)";
  EXPECT_TRUE(want == got) << name << " differs from tests/golden/" << name << ":\n"
                           << hexView(want, got);
}

class GoldenRuns : public testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenRuns, WhatTheRunWritesMatchesTheReviewedFiles) {
  const GoldenRun& run = GetParam();
  ASSERT_EQ(run.error, "") << "tests/golden/runs.txt, run " << run.name;
  ASSERT_FALSE(run.shots.empty() && run.files.empty())
      << "the run " << run.name << " writes no file to compare";
  const RunLock lock;
  ASSERT_TRUE(lock.held()) << "cannot open " << kRunLock;
  const fs::path dir = kRunRoot / run.name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  ASSERT_TRUE(fs::is_directory(dir)) << "cannot make the run folder " << dir;
  for (const std::string& pair : run.examples)
    ASSERT_TRUE(fenk::test::copyExamplePair(pair, dir))
        << "no example pair " << pair << " in " << fenk::test::kExamplesDir;
  fenk::test::spit(dir / "keys", run.script);
  for (const std::string& name : run.given) fenk::test::spit(dir / name, "");

  const RunOutcome r =
      run.runner == Runner::binary ? runBinary(run, dir) : runOnTestClock(run, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  for (const std::string& shot : run.shots) checkShot(dir, shot);
  for (const std::string& file : run.files) checkFile(dir, file);
  fs::remove_all(dir, ec);
}

// Every reference belongs to one run, so that no run's rewrite undoes another's.
TEST(GoldenRecipes, EveryReferenceFileHasOneRun) {
  std::vector<std::string> names;
  for (const GoldenRun& run : loadRuns()) {
    names.insert(names.end(), run.shots.begin(), run.shots.end());
    names.insert(names.end(), run.files.begin(), run.files.end());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
      << "a file is named by two runs";
  for (const auto& e : fs::directory_iterator(kGoldenDir)) {
    const std::string name = e.path().filename().string();
    if (name == "runs.txt" || name[0] == '.') continue;
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name))
        << "tests/golden/" << name << " belongs to no run";
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRuns, testing::ValuesIn(loadRuns()),
                         [](const testing::TestParamInfo<GoldenRun>& p) {
                           std::string name;
                           for (char c : p.param.name) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

}  // namespace
