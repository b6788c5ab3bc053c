// SPDX-License-Identifier: GPL-3.0-or-later
// A long random session: a seeded stream of keys drives the whole run in-process
// (start-up, command loop, shut-down) with a waveform placed in the sample buffers.
// Every key, dialog answers included, is handed over by a test-only video backend at
// the moment the program waits for it, and before each one the program state is
// checked: buffers keep their 32767 cells, the pages are 0 or 1, the text cursor lies
// in the viewport, the port registers follow the base address; and where the command
// loop itself waits for its next command (message line empty, whole text grid as
// viewport, page 0 drawn and shown) the window lies inside the buffer and the working
// settings are the active channel's record. The stream ends with Q; the run must end
// as a normal shut-down does, with a configuration file that reads back as the
// settings it ended with.
//
// The answers follow what the message line asks for: names and descriptions for the
// file prompts, numbers for the host clock, the keys a key prompt offers, and now and
// then a key it does not expect. Loops that only peek at the keyboard (update mode,
// saving, printing) get a key after they have polled for a while, mostly ESC where
// they offer it.
//
// The run's clock is the test's own: it moves a millisecond at every blocking wait and
// by the length of every short pause of a polling loop, so the simulated adapter's
// answers, and with them the whole run, follow from the seed alone.
//
// FENK_SOAK_KEYS sets the number of keys (default 100 000), FENK_SOAK_SEED the seed.
// A failure names the seed and the key number; the same seed repeats the run exactly,
// which a second test checks on a short stream by comparing two runs' end states.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "files/config_file.h"
#include "platform/headless/sound_silent.h"
#include "platform/platform.h"
#include "platform/ports/port_sim.h"
#include "platform/screen/fonts.h"
#include "state/scope_state.h"
#include "support/glyph_reader.h"
#include "support/test_platform.h"

namespace fenk::test {
namespace {

using platform::KeyBuffer;
using platform::ScreenModel;

const std::string kEsc = "\x1b", kEnter = "\r", kBackspace = "\b";

std::string ext(char scan) {
  return std::string("\0", 1) + scan;
}

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return (end && *end == '\0' && n > 0) ? n : fallback;
}

class Soak;

// The run's clock: fixed date and time, and a monotonic count that the key feeder moves.
class SoakTime final : public platform::TimeSource {
 public:
  platform::LocalTime now() const override { return {2026, 12, 21, 9, 5, 7, 62}; }
  std::int64_t monotonic_ms() const override { return us / 1000; }
  std::int64_t monotonic_us() const override { return us; }
  std::int64_t us = 0;
};

// The test's window stand-in: it has a "keyboard", so the program's waits ask it for
// events, and it answers every blocking wait with the stream's next key, a
// millisecond later on the run's clock. A short pause moves the clock by its length.
class KeyFeeder final : public platform::VideoBackend {
 public:
  KeyFeeder(Soak& soak, SoakTime& time) : soak_(soak), time_(time) {}
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const ScreenModel&) override;
  void pumpEvents(KeyBuffer& keys, int timeout_ms) override;
  void pause_us(KeyBuffer&, int us) override { time_.us += std::max(us, 0); }
  bool hasKeyboard() const override { return true; }

 private:
  Soak& soak_;
  SoakTime& time_;
};

class Soak {
 public:
  // The printers write to `printerRoutes` (all /dev/null unless given).
  Soak(std::uint32_t seed, long keys, std::array<std::string, 3> printerRoutes = {})
      : seed_(seed), target_(keys), rng_(seed), reader_(platform::installedFont()) {
    TestPlatformOptions options;
    auto t = std::make_unique<SoakTime>();
    options.video = std::make_unique<KeyFeeder>(*this, *t);
    options.time = std::move(t);
    options.sound = std::make_unique<platform::SilentSound>();
    for (auto& route : printerRoutes)
      if (route.empty()) route = "/dev/null";
    options.printerRoutes = printerRoutes;
    options.textOut = &textOut;
    io = makeTestPlatform(std::move(options)).io;
    // The first command saves the waveform placed in memory under a known name, so that
    // later loads of that name find it.
    pending_ = {"S", "S", "O", "A", "K", "1", kEnter, "s", "o", "a", "k", kEnter};
  }

  void fillWaveform(state::ScopeState& st) {
    for (int i = 0; i < state::kSampleCells; ++i) {
      st.ch1Samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * 7) % 256);
      st.ch2Samples[static_cast<std::size_t>(i)] =
          static_cast<std::int16_t>(i % 512 < 256 ? i % 256 : 511 - i % 512);
    }
  }

  // A blocking wait with nothing in the buffer: check, then hand over the next key.
  void onBlockingWait(KeyBuffer& keys) {
    spins_ = 0;
    if (!keys.empty()) return;
    checkAlways();
    const std::string line = messageLine();
    const bool top = atCommandLevel(line);
    if (top) checkCommandLevel();
    keys.push_back(nextKey(line, top, false));
  }

  // A poll that does not wait: after a run of them with no key, hand one over.
  void onPoll() {
    if (++spins_ < kSpinsBeforeKey || io->keys.waitingCount() > 0) return;
    spins_ = 0;
    checkAlways();
    io->keys.pushKey(nextKey(messageLine(), false, true));
  }

  state::ScopeState* s = nullptr;
  std::unique_ptr<platform::Platform> io;
  std::ostringstream textOut;
  std::vector<std::string> faults;
  long faultCount = 0;
  long fed = 0;
  long commandLevelChecks = 0;
  long keysAfterEnd = 0;
  bool quitSent = false;

 private:
  static constexpr int kSpinsBeforeKey = 200;
  static constexpr long kEndKeysLimit = 2000;

  void fault(const std::string& what) {
    ++faultCount;
    if (faults.size() < 20) {
      faults.push_back("seed " + std::to_string(seed_) + ", before key " + std::to_string(fed + 1) +
                       " (last key " + describe(lastKey_) + ", message line \"" + messageLine() +
                       "\"): " + what);
    }
  }

  static std::string describe(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
      if (c >= 32 && c < 127) {
        out += static_cast<char>(c);
      } else {
        out += "<" + std::to_string(c) + ">";
      }
    }
    return out;
  }

  std::string messageLine() const { return reader_.rowText(io->screen.model(), 43, 0); }

  void checkAlways() {
    const state::ScopeState& st = *s;
    if (st.ch1Samples.size() != state::kSampleCells || st.ch2Samples.size() != state::kSampleCells)
      fault("a sample buffer has " + std::to_string(st.ch1Samples.size()) + " / " +
            std::to_string(st.ch2Samples.size()) + " cells");
    const auto& model = io->screen.model();
    if ((model.drawPage() != 0 && model.drawPage() != 1) ||
        (model.shownPage() != 0 && model.shownPage() != 1))
      fault("pages " + std::to_string(model.drawPage()) + "/" + std::to_string(model.shownPage()));
    const auto& scr = io->screen;
    if (scr.inGraphicsMode()) {
      const int top = scr.viewportTop(), bottom = scr.viewportBottom();
      const int row = scr.rawCursorRow(), col = scr.rawCursorColumn();
      if (top < 1 || bottom > scr.textRows() || top > bottom)
        fault("viewport " + std::to_string(top) + "-" + std::to_string(bottom));
      if (row < top || row > bottom || col < 1 || col > 81)
        fault("text cursor at row " + std::to_string(row) + ", column " + std::to_string(col));
    }
    if (st.portStatus != st.portBase + 1 || st.portControl != st.portBase + 2)
      fault("port registers " + std::to_string(st.portStatus) + "/" +
            std::to_string(st.portControl) + " for base " + std::to_string(st.portBase));
    if (st.activeChannel != 1 && st.activeChannel != 2)
      fault("active channel " + std::to_string(st.activeChannel));
  }

  // Where the command loop reads its next command: nothing on the message line, the
  // whole grid as viewport, page 0 drawn and shown.
  bool atCommandLevel(const std::string& line) const {
    const auto& scr = io->screen;
    return scr.inGraphicsMode() && scr.viewportTop() == 1 && scr.viewportBottom() == 43 &&
           scr.model().drawPage() == 0 && scr.model().shownPage() == 0 && line.empty();
  }

  void checkCommandLevel() {
    ++commandLevelChecks;
    const state::ScopeState& st = *s;
    const int last = st.current.bufferLast, start = st.windowStart, size = st.windowSamples;
    if (start < 0 || start > last - size)
      fault("window start " + std::to_string(start) + " outside 0 … " +
            std::to_string(last - size) + " (" + std::to_string(size) + " samples, bufferLast " +
            std::to_string(last) + ")");
    if (size < 50 || size > last)
      fault("window of " + std::to_string(size) + " samples for bufferLast " +
            std::to_string(last));
    const state::ChannelSettings& record = st.activeChannel == 1 ? st.ch1Settings : st.ch2Settings;
    if (!(record == st.current)) fault("the working settings differ from the active channel's");
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  void queueText(const std::string& text) {
    for (char c : text) pending_.push_back(std::string(1, c));
  }

  std::string randomText(int length, const char* alphabet) {
    const std::string a(alphabet);
    std::string t;
    for (int i = 0; i < length; ++i) t += a[static_cast<std::size_t>(pick(int(a.size())))];
    return t;
  }

  // Any single key of the keyboard but Q: printable, control and extended keys.
  std::string anyKey() {
    switch (pick(4)) {
      case 0:
        return ext("GOKMHPIQRS;<=>DE"[pick(16)]);
      case 1:
        return pick(2) ? kEsc : kEnter;
      default: {
        char c;
        do c = static_cast<char>(1 + pick(255));
        while (c == 'q' || c == 'Q');
        return std::string(1, c);
      }
    }
  }

  // The command loop's keys, weighted towards the window keys.
  std::string commandKey() {
    static const std::vector<std::pair<std::string, int>> table = {
        {ext('G'), 4}, {ext('O'), 4}, {ext('K'), 4}, {ext('M'), 4}, {ext('H'), 3}, {ext('P'), 3},
        {",", 4},      {"<", 2},      {".", 4},      {">", 2},      {"[", 4},      {"]", 4},
        {"+", 6},      {"-", 6},      {kEnter, 4},   {kEsc, 2},     {"W", 3},      {"w", 1},
        {"B", 3},      {"b", 1},      {"G", 2},      {"g", 1},      {"A", 2},      {"a", 1},
        {"C", 2},      {"c", 1},      {"R", 1},      {"r", 1},      {"O", 1},      {"o", 1},
        {"U", 1},      {"u", 1},      {"T", 2},      {"t", 1},      {"M", 2},      {"m", 1},
        {"L", 2},      {"l", 1},      {"S", 1},      {"s", 1},      {"F", 1},      {"f", 1},
        {"P", 1},      {"p", 1},      {"E", 1},      {"e", 1},      {"D", 2},      {"d", 1},
    };
    static const int total = [] {
      int t = 0;
      for (const auto& e : table) t += e.second;
      return t;
    }();
    if (chance(3)) return anyKey();
    int r = pick(total);
    for (const auto& e : table) {
      if (r < e.second) return e.first;
      r -= e.second;
    }
    return kEsc;
  }

  void answerName() {
    const int r = pick(100);
    if (r < 45) {
      queueText("SOAK1");
    } else if (r < 60) {
      queueText("SOAK2");
    } else if (r < 70) {
      queueText(randomText(1 + pick(8), "ABCXYZ0189_-$!abcxyz"));
    } else if (r < 78) {
      queueText("LONGNAMEXY");  // the ninth and tenth characters are refused
      pending_.push_back(kBackspace);
    } else if (r < 86) {
      queueText("AB");
      pending_.push_back(ext('K'));  // an extended key is taken as typed
    } else if (r < 93) {
      pending_.push_back(kEsc);
      return;
    }
    pending_.push_back(kEnter);
  }

  void answerDescription() {
    if (chance(10)) {
      pending_.push_back(chance(50) ? kEsc : kEnter);
      return;
    }
    queueText("soak " + randomText(pick(12), "abcdefgh 0123.,"));
    pending_.push_back(kEnter);
  }

  void answerClock() {
    const int r = pick(100);
    if (r < 55) {
      queueText(std::to_string(1 + pick(9)));
    } else if (r < 70) {
      queueText(std::to_string(10 + pick(90)));
    } else if (r < 78) {
      queueText("-" + std::to_string(1 + pick(9)));
    } else if (r < 86) {
      queueText(randomText(1 + pick(2), "x.5 +"));
    } else {
      pending_.push_back(kEsc);
      return;
    }
    pending_.push_back(kEnter);
  }

  // One of the offered keys most of the time, ESC or a stray key otherwise.
  std::string offered(const std::string& keys, int escPercent = 10) {
    const int r = pick(100);
    if (r < escPercent) return kEsc;
    if (r < escPercent + 8) return anyKey();
    return std::string(1, keys[static_cast<std::size_t>(pick(int(keys.size())))]);
  }

  // The line editor's block cursor (code 219) right behind `prompt`, nothing typed yet.
  static bool editorJustOpened(std::string line, const std::string& prompt) {
    if (line.empty() || static_cast<unsigned char>(line.back()) != 219) return false;
    line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line.size() >= prompt.size() &&
           line.compare(line.size() - prompt.size(), prompt.size(), prompt) == 0 &&
           line.find_first_not_of(' ') == line.size() - prompt.size();
  }

  // The key for what the message line shows now.
  std::string answer(const std::string& line, bool commandLevel, bool poll) {
    auto has = [&](const char* t) { return line.find(t) != std::string::npos; };
    if (poll) return (has("ESC") || chance(5)) ? (chance(85) ? kEsc : anyKey()) : "x";
    if (commandLevel) return commandKey();
    if (has("Enter filename")) {
      answerName();
    } else if (editorJustOpened(line, "Description :")) {
      answerDescription();
    } else if (has("HOST clock")) {
      answerClock();
    } else if (has("Select buffer size")) {
      return offered("1234", 15);
    } else if (has("Select printer type")) {
      return offered("12");
    } else if (has("Select print resolution")) {
      return offered("1234");
    } else if (has("Compressed printout")) {
      return offered("YyNn");
    } else if (has("Dump screen to which port")) {
      return offered("123");
    } else if (has("Press ESC")) {
      return chance(80) ? kEsc : anyKey();
    } else if (has("Number of samples logged")) {
      return chance(40) ? kEsc : anyKey();
    } else {
      return anyKey();  // "Press any key...", the file list, a stray prompt
    }
    std::string k = pending_.front();
    pending_.pop_front();
    return k;
  }

  std::string nextKey(const std::string& line, bool commandLevel, bool poll) {
    std::string key;
    if (fed >= target_) {
      // The stream is used up: leave whatever runs with ESC, then quit from the menu.
      pending_.clear();
      if (quitSent) {
        key = kEsc;
      } else if (commandLevel) {
        key = "Q";
        quitSent = true;
      } else if (++keysAfterEnd > kEndKeysLimit) {
        fault("the command loop was not reached within " + std::to_string(kEndKeysLimit) +
              " ESC keys after the stream");
        io->keys.requestQuit();
        key = kEsc;
      } else {
        key = kEsc;
      }
    } else if (!pending_.empty() && !poll) {
      key = pending_.front();
      pending_.pop_front();
    } else {
      key = answer(line, commandLevel, poll);
    }
    ++fed;
    lastKey_ = key;
    return key;
  }

  std::uint32_t seed_;
  long target_;
  std::mt19937 rng_;
  GlyphReader reader_;  // the message line, read before every key
  std::deque<std::string> pending_;
  std::string lastKey_;
  int spins_ = 0;
};

void KeyFeeder::present(const ScreenModel&) {
  soak_.onPoll();
}

void KeyFeeder::pumpEvents(KeyBuffer& keys, int timeout_ms) {
  if (timeout_ms == 0) return;
  time_.us += 1000;
  soak_.onBlockingWait(keys);
}

TEST(Soak, RandomKeyStreamKeepsTheStateSoundAndEndsNormally) {
  const auto seed = static_cast<std::uint32_t>(envNumber("FENK_SOAK_SEED", 20261221));
  const long keys = envNumber("FENK_SOAK_KEYS", 100000);

  TestRig rig;  // a fresh state and a temporary current directory
  Soak soak(seed, keys);
  soak.s = &rig.s;
  soak.io->ports.setSimulationSettings(&rig.s.current);  // as main gives it
  soak.fillWaveform(rig.s);

  const auto t0 = std::chrono::steady_clock::now();
  const int status = app::runProgram(rig.s, *soak.io);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::cout << "soak: seed " << seed << ", " << soak.fed << " keys, " << soak.commandLevelChecks
            << " command-level checks, " << seconds << " s\n";

  for (const auto& f : soak.faults) ADD_FAILURE() << f;
  EXPECT_EQ(soak.faultCount, 0);
  EXPECT_GE(soak.fed, keys);
  EXPECT_TRUE(soak.quitSent) << "the run ended before the stream did";
  EXPECT_FALSE(soak.io->keys.quitRequested());
  EXPECT_EQ(status, 0);
  EXPECT_NE(soak.textOut.str().find("FENK terminated correctly."), std::string::npos);

  // The configuration written at the end reads back as the settings the run ended with.
  ASSERT_TRUE(std::filesystem::exists(rig.dir / "GORVFENK.CFG"));
  state::ScopeState back;
  files::loadConfiguration(back, *soak.io);
  EXPECT_EQ(back.portBase, rig.s.portBase);
  EXPECT_EQ(back.graticuleOn, rig.s.graticuleOn);
  EXPECT_EQ(back.hostTrigger, rig.s.hostTrigger);
  EXPECT_EQ(back.current, rig.s.current);
  EXPECT_EQ(back.ch1Settings, rig.s.current);
  EXPECT_EQ(back.ch2Settings, rig.s.current);
}

// What a run leaves behind, for comparing two runs of one seed.
struct EndState {
  long fed = 0;
  int status = -1;
  std::string settings;  // every member of the state but the buffers, as text
  state::SampleBuffer ch1, ch2;
  std::vector<std::uint8_t> page0, page1;
  std::string textOut;
  std::map<std::string, std::string> files;  // the run's folder and its output, by name
  std::string adapters;                      // what the simulated adapters saw
};

std::string settingsText(const state::ScopeState& st) {
  std::ostringstream o;
  const auto channel = [&](const char* name, const state::ChannelSettings& c) {
    o << name << " " << c.fullScaleVolts << " " << c.timePerSample.raw() << " " << c.bufferLast
      << " " << c.stopMode << "\n";
  };
  channel("ch1", st.ch1Settings);
  channel("ch2", st.ch2Settings);
  channel("current", st.current);
  for (const int v :
       {st.activeChannel, st.portBase, st.portStatus, st.portControl, st.errorFlag, st.graticuleOn,
        st.dualTrace, st.windowSamples, st.hostTrigger, st.windowStart, st.hostClockSeconds,
        st.savedDataPort, st.savedControlPort, st.lastError})
    o << v << " ";
  return o.str();
}

std::map<std::string, std::string> filesIn(const std::filesystem::path& dir,
                                           const std::string& prefix) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[prefix + e.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// A short soak of `keys` keys from `seed` with its port traffic logged and its
// printouts kept in files beside the run's folder.
EndState soakEndState(std::uint32_t seed, long keys) {
  TestRig rig;
  const std::filesystem::path out = rig.dir.string() + "-out";
  std::filesystem::create_directories(out);
  Soak soak(seed, keys,
            {(out / "LPT1").string(), (out / "LPT2").string(), (out / "LPT3").string()});
  soak.s = &rig.s;
  soak.io->ports.setSimulationSettings(&rig.s.current);  // as main gives it
  soak.fillWaveform(rig.s);
  std::string error;
  EXPECT_TRUE(soak.io->ports.configure("sim", (out / "port.log").string(), error)) << error;
  EndState e;
  e.status = app::runProgram(rig.s, *soak.io);
  soak.io->ports.flushLog();
  for (const auto& f : soak.faults) ADD_FAILURE() << f;
  e.fed = soak.fed;
  e.settings = settingsText(rig.s);
  e.ch1 = rig.s.ch1Samples;
  e.ch2 = rig.s.ch2Samples;
  const auto& model = soak.io->screen.model();
  e.page0.assign(model.pageData(0), model.pageData(0) + platform::kPagePixels);
  e.page1.assign(model.pageData(1), model.pageData(1) + platform::kPagePixels);
  e.textOut = soak.textOut.str();
  for (const auto& port : platform::kParallelPorts) {
    const auto* sim = soak.io->ports.simulatedAdapter(port.base);
    e.adapters += std::to_string(sim->cycleStarts()) + " " + std::to_string(sim->triggers()) + " " +
                  std::to_string(sim->clockPulses()) + " " + std::to_string(sim->stops()) + "; ";
  }
  soak.io.reset();  // closes the port log
  e.files = filesIn(rig.dir, "");
  e.files.merge(filesIn(out, "out/"));
  std::filesystem::remove_all(out);
  return e;
}

TEST(Soak, OneSeedGivesTheSameEndStateTwice) {
  const auto seed = static_cast<std::uint32_t>(envNumber("FENK_SOAK_SEED", 20261221));
  const EndState a = soakEndState(seed, 3000);
  const EndState b = soakEndState(seed, 3000);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.fed, b.fed);
  EXPECT_EQ(a.settings, b.settings);
  EXPECT_TRUE(a.ch1 == b.ch1 && a.ch2 == b.ch2) << "the sample buffers differ";
  EXPECT_TRUE(a.page0 == b.page0) << "page 0 differs";
  EXPECT_TRUE(a.page1 == b.page1) << "page 1 differs";
  EXPECT_EQ(a.textOut, b.textOut);
  EXPECT_EQ(a.adapters, b.adapters);
  for (const auto& [name, contents] : a.files) {
    SCOPED_TRACE(name);
    const auto it = b.files.find(name);
    ASSERT_NE(it, b.files.end()) << "only the first run left it";
    EXPECT_TRUE(contents == it->second) << "the contents differ";
  }
  EXPECT_EQ(a.files.size(), b.files.size());
  // The stream went through acquisitions that the adapter answered, and printouts.
  EXPECT_NE(a.files.at("out/port.log").find("in 0x379 0x7F"), std::string::npos);
  EXPECT_FALSE(a.files.at("out/LPT1").empty() && a.files.at("out/LPT2").empty() &&
               a.files.at("out/LPT3").empty());
}

}  // namespace
}  // namespace fenk::test
