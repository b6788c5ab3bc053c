// SPDX-License-Identifier: GPL-3.0-or-later
// The example pairs: each loads in fenk as a pair of its own settings with a signal that
// fills the plot without clipping, and the generator writes the same bytes every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "files/files_fixture.h"
#include "files/waveform_files.h"
#include "support/program_run.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;

// The table holds the settings each pair must load with. One test loads the stored files through
// loadWaveform, the other compares them with fresh generator output. timeTicks counts
// ten-thousandths of a millisecond, so 20 is 2 µs and 100'000'000 is 10 s. bufferLast is an index,
// so 8191 means 8192 samples.
const struct Example {
  const char* name;
  const char* description;
  int fullScaleVolts;
  std::int64_t timeTicks;
  int bufferLast;
} kExamples[] = {
    {"SINE", "Sine 2.5 kHz 4 V peak to peak", 5, 20, 8191},
    {"RINGING", "Square 1 kHz ringing at 50 kHz", 10, 20, 8191},
    {"AMWAVE", "AM 20 kHz carrier 100 Hz 80 %", 2, 50, 32766},
    {"STEP", "Noisy step of 3 V rising 0.8 ms", 5, 200, 4095},
    {"LOGGING", "Logging run 10 s per sample", 10, 100'000'000, 4095},
};

TEST(Examples, EachLoadsInFenkWithItsSettingsAndASignalInsideThePlot) {
  for (const Example& e : kExamples) {
    SCOPED_TRACE(e.name);
    test::TestRig rig;
    for (const char* ext : {".DSC", ".WAV"})
      fs::copy_file(fs::path(FENK_EXAMPLES_DIR) / (std::string(e.name) + ext),
                    rig.dir / (std::string(e.name) + ext));
    // The keys must be queued before loadWaveform runs, because it gets the pair's name from them.
    std::vector<std::string> keys = test::typed({e.name});
    keys.emplace_back(platform::kKeyEnter);
    keys.emplace_back(platform::kKeyEnter);
    test::keysAtWaits(rig, keys);
    files::loadWaveform(rig.s, *rig.io);
    EXPECT_TRUE(test::allKeysTaken(rig));
    EXPECT_TRUE(rig.trapped.empty());
    EXPECT_EQ(rig.s.current.fullScaleVolts, e.fullScaleVolts);
    EXPECT_EQ(rig.s.current.timePerSample.raw(), e.timeTicks);
    EXPECT_EQ(rig.s.current.bufferLast, e.bufferLast);
    EXPECT_EQ(rig.s.graticuleOn, 1);
    // The description fits the line fenk's own description prompt allows.
    EXPECT_LE(std::string(e.description).size(), 33u);
    // The two extra bytes are the CR LF: with them the description must be the whole first line,
    // not just the start of a longer one.
    EXPECT_EQ(test::slurp(rig.dir / (std::string(e.name) + ".DSC"))
                  .substr(0, std::string(e.description).size() + 2),
              std::string(e.description) + "\r\n");
    const auto first = rig.s.ch1Samples.begin();
    const auto last = first + e.bufferLast + 1;
    const int lo = *std::min_element(first, last), hi = *std::max_element(first, last);
    // A clipped signal would sit at 0 or 255, the ends of a sample byte. The spread check rules
    // out a nearly flat one: SINE's 4 V at 5 V full scale should span about 4 × 256 / 5 = 205
    // counts.
    EXPECT_GT(lo, 0);
    EXPECT_LT(hi, 255);
    EXPECT_GT(hi - lo, 60);
  }
}

TEST(Examples, TheGeneratorWritesTheSameBytesEveryRun) {
  test::TestRig rig;  // for its fresh folder
  const fs::path dir = rig.dir;
  test::Launch generator;
  generator.program = FENK_MAKE_EXAMPLES_BINARY;
  generator.args = {dir.string()};
  generator.env = test::environmentWith({}, {});
  ASSERT_EQ(test::runProgram(generator).status, 0);
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(test::slurp(entry.path()),
              test::slurp(fs::path(FENK_EXAMPLES_DIR) / entry.path().filename()));
    ++files;
  }
  // The loop visits just the files that were written, so a missing one shows only here: five
  // examples of two files make 10.
  EXPECT_EQ(files, 2 * std::size(kExamples));
}

}  // namespace
}  // namespace fenk
