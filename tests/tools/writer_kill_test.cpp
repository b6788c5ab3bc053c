// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer killed at a random moment, on a disk that flushes slowly: fenk's saves
// (the pair, the export, a key script's shot, a printer's file and the configuration
// at the end), its first start's copy of the examples, fenk-convert's outputs and
// fenk-printview's pages. Each writer is started again and again until a random moment
// 0 to 1000 ms on (each from the old files), when the one running gets SIGKILL,
// SIGTERM, SIGINT or SIGHUP. Then
// every file it writes is the old one or the whole new one; a quit signal ends fenk as
// Q does (status 0) and a tool as the signal does, with nothing of its own left; and
// once the writer has run again, the folder holds no hidden file and every file a tool
// writes is the new one. FENK_KILL_ROUNDS sets the kills per writer (default 6), FENK_KILL_SEED the
// seed of their moments (default 1).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/test_files.h"

namespace fenk::test {
namespace {

namespace fs = std::filesystem;
using Folder = std::map<std::string, std::string>;

// A writer, the folder it starts in, and what makes a file of its whole.
struct Writer {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> settings;  // "NAME=value" entries
  Folder old;                         // the files before it writes
  std::vector<std::string> targets;   // the files it writes, in the folder
  bool isFenk = false;                // a quit signal ends it as Q does
  // A file that varies from run to run (a printed page's date, a PDF's) is whole when
  // this says so; the others must equal the clean run's bytes.
  std::function<bool(const std::string& name, const std::string& bytes)> varying;
};

// The test's name shows the writer's.
void PrintTo(const Writer& w, std::ostream* out) {
  *out << w.name;
}

std::string examples(const char* name) {
  return slurp(fs::path(FENK_EXAMPLES_DIR) / name);
}

const std::string kOldJob = "an earlier job\r\n";

std::vector<Writer> writers() {
  const Folder pair = {{"SINE.DSC", examples("SINE.DSC")}, {"SINE.WAV", examples("SINE.WAV")}};
  auto with = [&pair](Folder more) {
    more.insert(pair.begin(), pair.end());
    return more;
  };
  auto convert = [&](const char* name, const char* out) {
    Writer w{
        name, FENK_CONVERT_BINARY, {"--force", "SINE", out}, {}, with({{out, "old"}}), {out}, false,
        {}};
    if (std::string(out) == "OUT") {
      w.old = with({{"OUT.DSC", "old\r\n"}, {"OUT.WAV", "old"}});
      w.targets = {"OUT.DSC", "OUT.WAV"};
    }
    return w;
  };
  const std::string job = slurp(fs::path(FENK_PRINTVIEW_CORPUS) / "escp-two-lines.prn");
  // A session and a PDF record when they were made: they are whole when they end as
  // their formats end.
  const auto wholeZip = [](const std::string&, const std::string& bytes) {
    return bytes.rfind("PK\x03\x04", 0) == 0 && bytes.size() > 22 &&
           bytes.find("PK\x05\x06", bytes.size() - 22) != std::string::npos;
  };
  std::vector<Writer> all = {
      {"fenk's saves",
       FENK_BINARY,
       {},
       {"FENK_VIDEO=headless", "FENK_KEYS_TIMEOUT=5", "FENK_KEYS=k"},
       with({{"k", "LSINE<Enter>kSWAVE<Enter>a kill test<Enter>kEWAVE<Enter>k<shot SHOT.PNG>P21Q"},
             {"WAVE.DSC", examples("RINGING.DSC")},
             {"WAVE.WAV", examples("RINGING.WAV")},
             {"WAVE.ASC", "old"},
             {"SHOT.PNG", "old"},
             {"LPT1.PRN", kOldJob},
             {"GORVFENK.CFG", " 632 \r\n"}}),
       {"WAVE.DSC", "WAVE.WAV", "WAVE.ASC", "SHOT.PNG", "LPT1.PRN", "GORVFENK.CFG"},
       true,
       // A printed page holds the time it was printed: the earlier job stays whole, and a
       // job is added whole or not at all. The configuration holds the settings of the
       // moment the run ended.
       [](const std::string& name, const std::string& bytes) {
         if (name == "GORVFENK.CFG")
           return std::count(bytes.begin(), bytes.end(), '\n') == 7 && bytes.back() == '\n';
         return name == "LPT1.PRN" && bytes.rfind(kOldJob, 0) == 0 &&
                (bytes.size() - kOldJob.size()) % 48017 == 0;
       }},
      {"fenk's first start",
       FENK_BINARY,
       {},
       {"FENK_VIDEO=headless", "FENK_KEYS=../k", "FENK_HOME_FOLDER=FENK"},
       {{"k", "Q"}},
       {"FENK/SINE.DSC", "FENK/SINE.WAV", "FENK/RINGING.DSC", "FENK/RINGING.WAV"},
       true,
       {}},
      convert("fenk-convert CSV", "out.csv"),
      convert("fenk-convert WAV", "out.wav"),
      convert("fenk-convert PNG", "out.png"),
      convert("fenk-convert session", "out.sr"),
      convert("fenk-convert pair", "OUT"),
      {"fenk-printview PNG",
       FENK_PRINTVIEW_BINARY,
       {"job.prn", "page"},
       {},
       {{"job.prn", job}, {"page-1.png", "old"}},
       {"page-1.png"},
       false,
       {}},
      {"fenk-printview PDF",
       FENK_PRINTVIEW_BINARY,
       {"--pdf", "-o", "job.pdf", "job.prn"},
       {},
       {{"job.prn", job}, {"job.pdf", "old"}},
       {"job.pdf"},
       false,
       [](const std::string&, const std::string& bytes) {
         return bytes.rfind("%PDF-", 0) == 0 && bytes.size() > 6 &&
                bytes.substr(bytes.size() - 6) == "%%EOF\n";
       }},
  };
  all[5].varying = wholeZip;
  return all;
}

int envNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

class WriterKill : public ::testing::TestWithParam<Writer> {
 protected:
  void SetUp() override { dir_ = freshFolder("fenk-writer-kill"); }
  void TearDown() override { fs::remove_all(dir_); }

  void putOld() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : GetParam().old) spit(dir_ / name, bytes);
  }
  Launch launch() const {
    const Writer& w = GetParam();
    Launch l;
    l.program = w.program;
    l.args = w.args;
    std::vector<std::string> set = w.settings;
    set.push_back("LD_PRELOAD=" FENK_SLOW_FSYNC);
    // The preloaded disk is loaded before the sanitizers' runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    set.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    l.env = environmentWith(set, {"FENK_*"});
    l.dir = dir_;
    return l;
  }
  // The files the writer writes, as they stand ("" for one that is not there).
  Folder targets() const {
    Folder f;
    for (const auto& name : GetParam().targets)
      f[name] = fs::exists(dir_ / name) ? slurp(dir_ / name) : "";
    return f;
  }
  // The hidden files anywhere in the folder.
  std::vector<std::string> hidden() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.path().filename().string().rfind(".~", 0) == 0)
        found.push_back(fs::relative(e.path(), dir_).string());
    return found;
  }
  // True when each file is the old one, the new one or (for one that varies) whole.
  void expectOldOrNew(const Folder& now, const Folder& clean) const {
    const Writer& w = GetParam();
    for (const auto& [name, bytes] : now) {
      const auto old = w.old.find(name);
      const bool isOld = old != w.old.end() ? bytes == old->second : bytes.empty();
      const bool isNew = bytes == clean.at(name) || (w.varying && w.varying(name, bytes));
      EXPECT_TRUE(isOld || isNew) << name << " is neither the old file nor a whole new one ("
                                  << bytes.size() << " bytes)";
    }
  }

  fs::path dir_;
};

TEST_P(WriterKill, AKillAtAnyMomentLeavesEachFileOldOrNewAndTheNextRunLeavesNoLitter) {
  const Writer& w = GetParam();
  putOld();
  const ProgramRun first = runProgram(launch());
  ASSERT_EQ(first.status, 0) << first.err;
  const Folder clean = targets();
  ASSERT_TRUE(hidden().empty());

  const int rounds = envNumber("FENK_KILL_ROUNDS", 6);
  std::mt19937 random(static_cast<unsigned>(envNumber("FENK_KILL_SEED", 1)));
  std::uniform_int_distribution<int> moment_ms(0, 999);
  const int signals[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};
  for (int round = 0; round < rounds; ++round) {
    const int sig = signals[round % 4];
    const int at_ms = moment_ms(random);
    SCOPED_TRACE("round " + std::to_string(round) + ": signal " + std::to_string(sig) + " at " +
                 std::to_string(at_ms) + " ms");
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(at_ms);
    ProgramRun r;
    for (;;) {
      // Each run starts from the old files: what one run leaves (the configuration, a
      // folder) would change what the next writes.
      putOld();
      RunningProgram writer(launch());
      ASSERT_TRUE(writer.started());
      while (!writer.ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      // A quit signal that came while the loader maps fenk's libraries, before any
      // code of fenk's own runs, would end it as the signal does by default.
      while (w.isFenk && sig != SIGKILL && !takesQuitSignals(writer.pid()))
        std::this_thread::yield();
      if (!writer.ended()) writer.signal(sig);
      r = writer.finish();
      if (std::chrono::steady_clock::now() >= end) break;
      ASSERT_EQ(r.status, 0) << r.err;
    }
    if (r.signal == 0 && r.status != 0) ADD_FAILURE() << "status " << r.status << ": " << r.err;
    if (w.isFenk && sig != SIGKILL) {
      EXPECT_EQ(r.signal, 0) << "fenk ended by the signal";
    }
    if (!w.isFenk && sig != SIGKILL && r.signal != 0) {
      EXPECT_EQ(hidden(), std::vector<std::string>{}) << "left by the quit signal";
    }
    expectOldOrNew(targets(), clean);

    const ProgramRun next = runProgram(launch());
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    // fenk's next run starts from the configuration the last one wrote at its end, and
    // writes from there; a tool's writes what the clean run wrote.
    if (w.isFenk) continue;
    const Folder after = targets();
    for (const auto& [name, bytes] : after)
      EXPECT_TRUE(bytes == clean.at(name) || (w.varying && w.varying(name, bytes))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Every, WriterKill, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer>& param) {
                           std::string name;
                           for (const char c : std::string(param.param.name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace fenk::test
