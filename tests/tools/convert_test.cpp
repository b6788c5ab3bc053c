// fenk-convert, run as a command: pairs to CSV, sigrok sessions and PNG and back, a
// sound-card WAV into a pair that fenk loads and draws, what sigrok-cli makes of a
// session, bad usage, unreadable files and outputs that must not be replaced.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/run_folder.h"
#include "pair_files.h"
#include "sigrok_files.h"
#include "support/standard_streams.h"

namespace fenk::convert {
namespace {

namespace fs = std::filesystem;
using test::slurp;

using RunResult = test::ProgramRun;

// A pair in which a swapped, shifted or rescaled sample shows: every value occurs, in
// an order no simple map keeps; settings away from fenk's start values.
Pair testPair() {
  Pair p;
  p.description = "Test, with a comma";
  p.settings.fullScaleVolts = 5;
  p.settings.timePerSample = state::Fixed4::fromRaw(500);  // 0.05 ms: 20 kHz
  p.settings.bufferLast = 4095;
  p.settings.stopMode = state::kTrue;
  p.graticuleOn = state::kFalse;
  for (int k = 0; k <= 4095; ++k) p.samples.push_back(static_cast<std::uint8_t>(k * 37 + k / 7));
  return p;
}

bool haveProgram(const char* name) {
  return test::runShell(".", "command -v " + std::string(name) + " >/dev/null 2>&1").status == 0;
}

class ConvertRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::freshRunFolder("fenk-convert"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a shell command line in the folder; `convert` stands for the tool.
  RunResult shell(const std::string& line) { return test::runShell(dir_, line); }
  RunResult convert(const std::string& args) { return shell("'" FENK_CONVERT_BINARY "' " + args); }

  void writeTestPair(const std::string& name, const Pair& p) {
    ToolPlatform tool;
    std::string error;
    ASSERT_TRUE(writePair(tool, (dir_ / name).string(), p, error)) << error;
  }
  Pair readBack(const std::string& name) {
    ToolPlatform tool;
    std::string error;
    std::vector<std::string> warnings;
    auto p = readPair(tool, (dir_ / name).string(), error, warnings);
    EXPECT_TRUE(p) << error;
    EXPECT_TRUE(warnings.empty());
    return p.value_or(Pair{});
  }

  fs::path dir_;
};

void expectSameSamplesAndTimeBase(const Pair& got, const Pair& want) {
  EXPECT_EQ(got.settings.bufferLast, want.settings.bufferLast);
  EXPECT_EQ(got.settings.timePerSample, want.settings.timePerSample);
  EXPECT_EQ(got.settings.fullScaleVolts, want.settings.fullScaleVolts);
  ASSERT_EQ(got.samples.size(), want.samples.size());
  for (std::size_t k = 0; k < want.samples.size(); ++k)
    ASSERT_EQ(int{got.samples[k]}, int{want.samples[k]}) << "sample " << k;
}

TEST_F(ConvertRun, PairBecomesCsvOfExactTimesAndVoltsOrCounts) {
  writeTestPair("T", testPair());
  ASSERT_EQ(convert("T.DSC t.csv").status, 0);
  std::istringstream csv(slurp(dir_ / "t.csv"));
  std::string line;
  // Sample s at 5 V full scale is (s − 128) × 5 / 256 V; sample k lies at k × 50 µs.
  const char* const head[] = {"time_s,ch1_V", "0,-2.5", "0.00005,-1.77734375", "0.0001,-1.0546875"};
  for (const char* want : head) {
    std::getline(csv, line);
    EXPECT_EQ(line, want);
  }
  int lines = 4;
  std::string last;
  while (std::getline(csv, line)) {
    ++lines;
    last = line;
  }
  EXPECT_EQ(lines, 4097);
  EXPECT_EQ(last, "0.20475,-1.796875");  // sample 4095 is 36

  ASSERT_EQ(convert("--raw T raw.csv").status, 0);
  EXPECT_EQ(slurp(dir_ / "raw.csv").substr(0, 40), "time_s,ch1_raw\n0,0\n0.00005,37\n0.0001,74\n");
}

TEST_F(ConvertRun, CsvRoundTripGivesBackTheSamplesAndTheTimeBase) {
  const Pair p = testPair();
  writeTestPair("T", p);
  struct Case {
    const char* there;
    const char* back;
  };
  // CSV carries time and volts only: the full scale comes back by option, or with counts.
  const Case cases[] = {{"T t.csv", "t.csv BACK --full-scale 5"},
                        {"T r.csv --raw", "r.csv BACK2 --full-scale=5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.there);
    ASSERT_EQ(convert(c.there).status, 0);
    const RunResult r = convert(c.back);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  for (const char* name : {"BACK", "BACK2"}) {
    SCOPED_TRACE(name);
    const Pair back = readBack(name);
    expectSameSamplesAndTimeBase(back, p);
    EXPECT_EQ(back.settings.stopMode, state::kFalse);
    EXPECT_EQ(back.graticuleOn, 1);
  }
  EXPECT_EQ(readBack("BACK").description, "t.csv");
}

TEST_F(ConvertRun, SessionRoundTripGivesBackSamplesAndSettings) {
  if (!haveSigrok()) GTEST_SKIP() << "built without libsigrok";
  const Pair p = testPair();
  writeTestPair("T", p);
  ASSERT_EQ(convert("T t.sr").status, 0);
  const RunResult r = convert("t.sr BACK");
  ASSERT_EQ(r.status, 0) << r.err;
  const Pair back = readBack("BACK");
  expectSameSamplesAndTimeBase(back, p);
  EXPECT_EQ(back.settings.stopMode, p.settings.stopMode);
  EXPECT_EQ(back.graticuleOn, p.graticuleOn);
  EXPECT_EQ(back.description, p.description);
  // The same files as the original pair, byte for byte.
  EXPECT_EQ(slurp(dir_ / "BACK.DSC"), slurp(dir_ / "T.DSC"));
  EXPECT_EQ(slurp(dir_ / "BACK.WAV"), slurp(dir_ / "T.WAV"));
}

TEST_F(ConvertRun, SigrokCliReadsTheSessionsRateCountAndValues) {
  if (!haveSigrok()) GTEST_SKIP() << "built without libsigrok";
  if (!haveProgram("sigrok-cli")) GTEST_SKIP() << "no sigrok-cli";
  Pair second = testPair();
  for (auto& s : second.samples) s = static_cast<std::uint8_t>(255 - s);
  writeTestPair("T", testPair());
  writeTestPair("U", second);
  ASSERT_EQ(convert("T one.sr").status, 0);
  ASSERT_EQ(convert("T U two.sr").status, 0);

  const RunResult show = shell("sigrok-cli -i one.sr --show");
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Samplerate: 20000\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("- CH1: analog"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Analog sample count: 4096"), std::string::npos) << show.out;
  const RunResult two = shell("sigrok-cli -i two.sr --show");
  EXPECT_NE(two.out.find("Channels: 2\n- CH1: analog\n- CH2: analog"), std::string::npos)
      << two.out;

  const RunResult values = shell("sigrok-cli -i one.sr -O csv");
  ASSERT_EQ(values.status, 0) << values.err;
  std::istringstream in(values.out);
  std::vector<double> volts;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && (line[0] == '-' || (line[0] >= '0' && line[0] <= '9')))
      volts.push_back(std::stod(line));
  ASSERT_EQ(volts.size(), 4096u);
  const double want[] = {-2.5, -1.77734375, -1.0546875, -0.33203125};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(volts[k], want[k], 1e-5) << k;
  EXPECT_NEAR(volts[4095], -1.796875, 1e-5);
}

TEST_F(ConvertRun, TwoPairsOfUnlikeTimeBasesOrLengthsMakeNoSession) {
  Pair other = testPair();
  other.settings.timePerSample = state::Fixed4::fromRaw(1000);
  Pair longer = testPair();
  longer.settings.bufferLast = 8191;
  longer.samples.resize(8192, 128);
  writeTestPair("T", testPair());
  writeTestPair("SLOWER", other);
  writeTestPair("LONGER", longer);
  const struct {
    const char* args;
    const char* says;
  } cases[] = {{"T SLOWER two.csv", "SLOWER: its time per sample, .1 ms, is not that of T, .05 ms"},
               {"T LONGER two.csv", "LONGER: it holds 8192 samples, T 4096"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = convert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "two.csv"));
  }
  ASSERT_EQ(convert("T T two.csv").status, 0);
  EXPECT_EQ(slurp(dir_ / "two.csv").substr(0, 39), "time_s,ch1_V,ch2_V\n0,-2.5,-2.5\n0.00005,");
}

// A 16-bit mono RIFF WAV of `count` samples at `rate` Hz: a 440 Hz sine a little below
// half the full range.
std::string soundCardWav(int rate, int count) {
  std::string data;
  for (int k = 0; k < count; ++k) {
    const auto v =
        static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440 * k / rate)));
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>((v >> 8) & 0xFF);
  }
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  return "RIFF" + u32(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) +
         u16(1) + u16(1) + u32(static_cast<std::uint32_t>(rate)) +
         u32(static_cast<std::uint32_t>(rate * 2)) + u16(2) + u16(16) + "data" +
         u32(static_cast<std::uint32_t>(data.size())) + data;
}

TEST_F(ConvertRun, SoundCardWavBecomesAPairThatFenkLoadsAndDrawsAsTheToolDoes) {
  if (!haveSigrok()) GTEST_SKIP() << "built without libsigrok";
  std::ofstream(dir_ / "tone.wav", std::ios::binary) << soundCardWav(8000, 6000);
  // The pair TONE would have tone.wav as its sample file: refused.
  const RunResult clash = convert("tone.wav TONE");
  EXPECT_EQ(clash.status, 1);
  EXPECT_NE(clash.err.find("the pair would replace tone.wav"), std::string::npos) << clash.err;

  ASSERT_EQ(convert("tone.wav A440").status, 0);
  EXPECT_EQ(slurp(dir_ / "A440.DSC"), "tone.wav\r\n 1 \r\n 1 \r\n .125 \r\n 8191 \r\n 0 \r\n");
  const Pair p = readBack("A440");
  // The WAV's full range is ±1 V, so its peaks of ±0.488 V need 1 V full scale and
  // reach 128 ± 125.
  EXPECT_EQ(int{p.samples[0]}, 128);
  EXPECT_EQ(int{*std::max_element(p.samples.begin(), p.samples.end())}, 253);
  EXPECT_EQ(int{*std::min_element(p.samples.begin(), p.samples.end())}, 3);
  EXPECT_EQ(int{p.samples[6000]}, 128);  // past the data: 0 V

  std::ofstream(dir_ / "keys") << "LA440<Enter><Enter><shot fenk.png>Q";
  const RunResult run = test::runFenk(
      dir_, {}, test::environmentWith({"FENK_VIDEO=headless", "FENK_KEYS=keys"}, {"FENK_PORT"}));
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(convert("A440 tool.png").status, 0);
  const std::string shot = slurp(dir_ / "fenk.png");
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(slurp(dir_ / "tool.png"), shot);
}

TEST_F(ConvertRun, ForeignSessionGivesItsFirstAnalogChannel) {
  if (!haveSigrok() || !haveProgram("sigrok-cli")) GTEST_SKIP() << "no libsigrok or sigrok-cli";
  const RunResult demo =
      shell("sigrok-cli -d demo:logic_channels=4:analog_channels=2 --samples 5000 -o demo.sr");
  if (demo.status != 0) GTEST_SKIP() << "sigrok-cli's demo device: " << demo.err;
  const RunResult r = convert("demo.sr DEMO --description 'demo device'");
  ASSERT_EQ(r.status, 0) << r.err;
  const Pair p = readBack("DEMO");
  EXPECT_EQ(p.description, "demo device");
  EXPECT_EQ(p.settings.bufferLast, 8191);  // the first buffer that holds 5000 samples
  EXPECT_GT(*std::max_element(p.samples.begin(), p.samples.begin() + 5000),
            *std::min_element(p.samples.begin(), p.samples.begin() + 5000));
}

TEST_F(ConvertRun, BadUsageIsRefusedWithStatus2) {
  writeTestPair("T", testPair());
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"", "an INPUT and an OUTPUT are wanted"},
      {"T", "an INPUT and an OUTPUT are wanted"},
      {"T T T out.csv", "at most two inputs"},
      {"--frobnicate T out.csv", "unknown option --frobnicate"},
      {"T out.csv --full-scale 3", "--full-scale is one of 1, 2, 5, 10, 20 and 50 volts"},
      {"T out.csv --full-scale", "--full-scale needs a value"},
      {"T out.png --scale 17", "--scale is a whole number 1 ... 16"},
      {"T out.csv --scale 2", "--scale is for PNG"},
      {"T out.png --raw", "--raw is for CSV"},
      {"T out.wav", "out.wav: WAV audio is read, never written"},
      {"T out.txt", "out.txt: no kind of output has the extension .txt"},
      {"pic.png OUT", "pic.png: a PNG is written, never read"},
      {"T T OUT", "a pair is made from one input"},
      {"T TOOLONGNAME", "TOOLONGNAME: a pair's name is 1 to 8 characters"},
      {"t.csv out.sr", "t.csv: CSV becomes a pair or a PNG; a sigrok session is made from pairs"},
      {"T out.csv --description ''", "--description is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = convert(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("fenk-convert: " + std::string(c.says), 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Try 'fenk-convert --help'."), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
  EXPECT_FALSE(fs::exists(dir_ / "OUT.DSC"));
}

TEST_F(ConvertRun, FilesItCannotReadOrWriteGiveStatus1AndTheirName) {
  writeTestPair("T", testPair());
  std::ofstream(dir_ / "bad.csv") << "time_s,ch1_V\n0,1\n0.1,one\n";
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"MISSING out.csv", "fenk-convert: MISSING: no description file MISSING.DSC"},
      {"bad.csv OUT", "fenk-convert: bad.csv: line 3: \"one\" is no number"},
      {"T nofolder/out.csv", "fenk-convert: nofolder/out.csv: cannot write it"},
      {"T nofolder/OUT", "fenk-convert: nofolder/OUT: Path not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = convert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "OUT.DSC"));
}

TEST_F(ConvertRun, AnExistingOutputIsReplacedOnlyWithForce) {
  writeTestPair("T", testPair());
  std::ofstream(dir_ / "t.csv") << "keep me";
  std::ofstream(dir_ / "old.wav") << "old samples";
  const struct {
    const char* args;
    const char* file;
    const char* says;
  } cases[] = {{"T t.csv", "t.csv", "fenk-convert: t.csv: exists (--force replaces it)"},
               {"T OLD", "old.wav", "fenk-convert: OLD: the pair would replace old.wav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string before = slurp(dir_ / c.file);
    const RunResult r = convert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    EXPECT_EQ(slurp(dir_ / c.file), before);
    EXPECT_EQ(convert(std::string(c.args) + " --force").status, 0);
    EXPECT_NE(slurp(dir_ / c.file), before);
  }
  // The pair kept the name the sample file had on disk, as fenk's saves do.
  EXPECT_EQ(slurp(dir_ / "old.wav"), slurp(dir_ / "T.WAV"));
  // No temporary file is left behind.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
}

// The temporary file is made new under a name no one can guess: a link planted at the
// name it once had (".~NAME.<pid>.0") leads nowhere. What runs killed outright left,
// the tool's temporary files and libzip's beside a session, the next run removes.
TEST_F(ConvertRun, TheStagedOutputTakesNoPlantedLinkAndLeftoversOfGoneRunsGo) {
  writeTestPair("T", testPair());
  std::ofstream(dir_ / "victim") << "keep me";
  const RunResult planted =
      shell("ln -s victim .~out.csv.$$.0 && exec '" FENK_CONVERT_BINARY "' T out.csv");
  ASSERT_EQ(planted.status, 0) << planted.err;
  EXPECT_EQ(slurp(dir_ / "victim"), "keep me");
  EXPECT_EQ(slurp(dir_ / "out.csv").rfind("time_s,ch1_V\n", 0), 0u);
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().rfind(".~out.csv.", 0) == 0) fs::remove(e.path());

  const pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string pid = std::to_string(gone);
  const std::vector<std::string> leftovers = {".~t.png." + pid + ".123456789",
                                              ".~o.sr." + pid + ".987654321.Ab12Cd"};
  for (const auto& name : leftovers) std::ofstream(dir_ / name) << "cut short";
  // A name of another form, and one of a process that runs, stay.
  const std::vector<std::string> kept = {".~o.sr.1.2.toolong7",
                                         ".~o.sr." + std::to_string(::getpid()) + ".5.Ab12Cd"};
  for (const auto& name : kept) std::ofstream(dir_ / name) << "not ours to remove";
  ASSERT_EQ(convert("T t.png").status, 0);
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
}

// A file size limit, with SIGXFSZ at its default as a shell leaves it: the write fails
// with one line and status 1, and the old file stays as it was.
TEST_F(ConvertRun, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  writeTestPair("T", testPair());
  std::ofstream(dir_ / "t.csv") << "the old file";
  const RunResult r = shell("ulimit -f 2; exec '" FENK_CONVERT_BINARY "' --force T t.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fenk-convert: t.csv: cannot write it: File too large\n");
  EXPECT_EQ(slurp(dir_ / "t.csv"), "the old file");
  EXPECT_EQ(test::entries(dir_), (std::set<std::string>{"T.DSC", "T.WAV", "t.csv"}));
}

// Started with its standard descriptors closed, the tool finds /dev/null on them.
TEST_F(ConvertRun, ClosedStandardStreamsAreOpenedOnDevNull) {
  test::Launch launch;
  launch.program = FENK_CONVERT_BINARY;
  launch.args = {"in.csv", "OUT"};
  launch.env = test::environmentWith({}, {});
  launch.dir = dir_;
  const test::ClosedStreamsRun r =
      test::runWithClosedStreams(launch, dir_ / "in.csv", "time_s,ch1_V\n0,1\n0.001,-1\n");
  for (const std::string& target : r.streams) EXPECT_EQ(target, "/dev/null");
  EXPECT_EQ(r.run.status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "OUT.DSC"));
}

// Rewrites the members of the session `name` in the folder: each (member, text) pair
// replaces or adds that member, stored compressed; a text "<zeros N>" is N zero bytes.
void rewriteSession(const fs::path& dir, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& members) {
  std::string script =
      "import sys, zipfile\n"
      "src = sys.argv[1]\n"
      "old = zipfile.ZipFile(src)\n"
      "kept = {i.filename: old.read(i.filename) for i in old.infolist()}\n"
      "old.close()\n"
      "new = {}\n";
  for (const auto& [member, text] : members) {
    std::string literal;
    for (const unsigned char c : text)
      literal += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    script += text.rfind("<zeros ", 0) == 0
                  ? "new['" + member + "'] = bytes(" + text.substr(7, text.size() - 8) + ")\n"
                  : "new['" + member + "'] = b'" + literal + "'\n";
  }
  script +=
      "kept.update(new)\n"
      "with zipfile.ZipFile(src, 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for k, v in kept.items(): z.writestr(k, v)\n";
  test::spit(dir / "rewrite.py", script);
  ASSERT_EQ(test::runShell(dir, "python3 rewrite.py " + name).status, 0);
  fs::remove(dir / "rewrite.py");
}

// What a pair can take bounds what is read: inputs larger, or of more values, than
// twice the largest buffer are refused with one line and status 1, a large regular
// file without reading it. Within the bound, longer data is cut as before.
TEST_F(ConvertRun, InputsBeyondWhatAPairCanTakeAreRefused) {
  std::string many = "v\n";
  for (int k = 0; k < 65537; ++k) many += "1\n";
  std::ofstream(dir_ / "many.csv") << many;
  std::ofstream(dir_ / "huge.csv") << "v\n1\n";
  fs::resize_file(dir_ / "huge.csv", std::uintmax_t{1} << 30);
  std::ofstream(dir_ / "long.wav", std::ios::binary) << soundCardWav(48000, 70000);
  std::ofstream(dir_ / "vast.wav", std::ios::binary) << soundCardWav(8000, 100);
  fs::resize_file(dir_ / "vast.wav", std::uintmax_t{1} << 30);
  std::ofstream(dir_ / "vast.sr") << "PK";
  fs::resize_file(dir_ / "vast.sr", std::uintmax_t{1} << 30);
  const std::string values = ": holds more than 65536 values, more than a pair can take\n";
  const struct {
    const char* args;
    std::string err;
    bool sigrok;
  } cases[] = {
      {"many.csv OUT", "fenk-convert: many.csv" + values, false},
      {"huge.csv OUT",
       "fenk-convert: huge.csv: larger than 16777216 bytes, more than a pair can take\n", false},
      {"long.wav OUT", "fenk-convert: long.wav" + values, true},
      {"vast.wav OUT",
       "fenk-convert: vast.wav: larger than 4259840 bytes, more than a pair can take\n", true},
      {"vast.sr OUT",
       "fenk-convert: vast.sr: larger than 16777216 bytes, more than a pair can take\n", true},
  };
  for (const auto& c : cases) {
    if (c.sigrok && !haveSigrok()) continue;
    SCOPED_TRACE(c.args);
    const RunResult r = convert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir_ / "OUT.DSC"));
  }
  std::string within = "v\n";
  for (int k = 0; k < 40000; ++k) within += "1\n";
  std::ofstream(dir_ / "within.csv") << within;
  const RunResult cut = convert("within.csv --full-scale 5 OUT");
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_NE(cut.err.find("holds 40000 samples, the largest buffer 32767: the rest is cut"),
            std::string::npos)
      << cut.err;
}

// A session is checked before libsigrok sees it: the channels, unit size and rate its
// metadata declares, and how far its members expand. A huge channel count made the
// loading spin for ever; a zip bomb expanded without end.
TEST_F(ConvertRun, ASessionIsCheckedBeforeItIsLoaded) {
  if (!haveSigrok()) GTEST_SKIP() << "built without libsigrok";
  writeTestPair("T", testPair());
  const std::string device = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
  const struct {
    const char* name;
    std::string member, text;
    const char* err;
  } cases[] = {
      {"channels.sr", "metadata",
       device + "samplerate=20 kHz\ntotal analog=4000000000\nanalog1=CH1\n",
       "its metadata, line 6: total analog is 4000000000, more than the 64 channels read"},
      {"probes.sr", "metadata", device + "samplerate=20 kHz\ntotal probes=99999\ntotal analog=1\n",
       "its metadata, line 6: total probes is 99999, more than the 64 channels read"},
      {"unit.sr", "metadata", device + "samplerate=20 kHz\ntotal probes=8\nunitsize=0\n",
       "its metadata, line 7: a unit size of 0 bytes"},
      {"rate.sr", "metadata", device + "samplerate=-1\ntotal analog=1\nanalog1=CH1\n",
       "its metadata, line 5: no sample rate: -1"},
      {"bomb.sr", "analog-1-1-2", "<zeros 100000000>",
       "its members expand to more than 67108864 bytes, more than a pair can take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(convert(std::string("T ") + c.name).status, 0);
    rewriteSession(dir_, c.name, {{c.member, c.text}});
    const RunResult r = convert(std::string(c.name) + " OUT");
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("fenk-convert: ") + c.name + ": " + c.err + "\n");
  }
}

// The fenk member of a session is read as L reads a .DSC: its first 64 KiB, the rest
// as if it ended there; a member cut so has no settings for the pair.
TEST_F(ConvertRun, TheFenkMemberOfASessionIsReadWithinTheBoundOfADescriptionFile) {
  if (!haveSigrok()) GTEST_SKIP() << "built without libsigrok";
  writeTestPair("T", testPair());
  ASSERT_EQ(convert("T t.sr").status, 0);
  rewriteSession(
      dir_, "t.sr",
      {{"fenk-1.dsc", std::string(200000, 'x') + "\r\n 0 \r\n 5 \r\n .05 \r\n 4095 \r\n -1 \r\n"}});
  const RunResult r = convert("t.sr BACK");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("fenk-convert: warning: t.sr: its fenk-1.dsc is longer than 65536 bytes: "
                       "read as if it ended there"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(slurp(dir_ / "BACK.DSC").substr(0, 6), "t.sr\r\n");
}

// Names the host refuses to look at give one line naming the file, and status 1.
TEST_F(ConvertRun, NamesTheHostRefusesGiveOneLineAndStatus1) {
  writeTestPair("T", testPair());
  fs::create_directory_symlink("loop", dir_ / "loop");
  const std::string longName(300, 'a');
  const struct {
    std::string args, err;
  } cases[] = {
      {"T " + longName + ".csv", "fenk-convert: " + longName + ".csv: File name too long\n"},
      {"T loop/x.csv", "fenk-convert: loop/x.csv: Too many levels of symbolic links\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult r = convert(c.args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(ConvertRun, HelpAndVersionAnswerAndEndWith0) {
  const RunResult help = convert("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: fenk-convert [OPTIONS] INPUT [INPUT2] OUTPUT\n", 0), 0u);
  EXPECT_NE(help.out.find("(s - 128) * F / 256 volts"), std::string::npos);
  EXPECT_EQ(help.out.find("built without libsigrok") == std::string::npos, haveSigrok());
  const RunResult version = convert("-V");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("fenk-convert (fenk) " FENK_VERSION "\n", 0), 0u);
}

}  // namespace
}  // namespace fenk::convert
