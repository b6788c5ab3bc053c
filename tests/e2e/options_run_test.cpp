// SPDX-License-Identifier: GPL-3.0-or-later
// The fenk binary's --help and --version: they print and end with status 0 before
// anything else happens (no setting read, no window, no file), and every other
// command line, odd options included, stays the DOS command line. --open and --desktop
// start in a pair's folder with the pair loaded; the first run's hint at a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/run_folder.h"

namespace {

namespace fs = std::filesystem;
using fenk::test::slurp;

using RunResult = fenk::test::ProgramRun;

// Runs the binary in `dir` with the arguments and the environment settings given,
// without a display.
RunResult runIn(const fs::path& dir, const std::vector<std::string>& env,
                const std::vector<std::string>& args) {
  return fenk::test::runFenk(
      dir, args,
      fenk::test::environmentWith(env, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                        "FENK_KEYS", "FENK_VIDEO", "FENK_HOME_FOLDER"}));
}

TEST(OptionsRun, HelpAndVersionPrintAndTouchNothing) {
  const fs::path top = fenk::test::freshRunFolder("fenk-options");
  const fs::path dir = top / "run";
  fs::create_directories(dir);
  struct Case {
    std::vector<std::string> args;
    bool help;
  };
  const Case cases[] = {
      {{"--version"}, false},  {{"-V"}, false},
      {{"--help"}, true},      {{"-h"}, true},
      {{"M", "--help"}, true}, {{"--help", "--version"}, true},
      {{"-V", "-h"}, false},   {{"some text", "-h"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    // A bad setting, a folder to make and no display: any of them would show if the
    // run went past the option.
    const RunResult r = runIn(dir, {"FENK_SOUND=loud", "FENK_HOME_FOLDER=made"}, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    if (c.help) {
      // The whole text as users and their scripts read it: a change to it is made
      // knowingly, in help.txt beside this test.
      EXPECT_EQ(r.out, slurp(fs::path(FENK_SOURCE_DIR) / "tests" / "e2e" / "help.txt"));
    } else {
      EXPECT_EQ(r.out.rfind("fenk " FENK_VERSION "\nCopyright (C) ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find("\nLicense GPLv3+: GNU GPL version 3 or later"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "the run left files behind";
  }
  fs::remove_all(top);
}

TEST(OptionsRun, OtherCommandLinesStayTheDosCommandLine) {
  const fs::path top = fenk::test::freshRunFolder("fenk-options");
  int n = 0;
  for (const char* args : {"--HELP", "-help", "--versions", "/?", "-v", "--help "}) {
    SCOPED_TRACE(args);
    const fs::path dir = top / std::to_string(n++);
    fs::create_directories(dir);
    std::ofstream(dir / "k") << "Q";
    const RunResult r =
        runIn(dir, {"FENK_VIDEO=headless", "FENK_KEYS=k", "FENK_KEYS_TIMEOUT=5"}, {args});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "FENK terminated correctly.\n");
    EXPECT_TRUE(fs::exists(dir / "GORVFENK.CFG"));
  }
  fs::remove_all(top);
}

// fenk and its companion commands tell their version and licence alike, and word a
// usage error alike: the problem after the program's name, then where to read more.
TEST(OptionsRun, AllThreeCommandsWordVersionAndUsageErrorsAlike) {
  const fs::path dir = fenk::test::freshRunFolder("fenk-options");
  const struct {
    const char* program;
    const char* name;
    const char* first;  // the first line of --version
    std::vector<std::string> bad;
    const char* problem;
  } cases[] = {
      {FENK_BINARY,
       "fenk",
       "fenk " FENK_VERSION,
       {"--open"},
       "option '--open' needs the name of a pair"},
      {FENK_PRINTVIEW_BINARY,
       "fenk-printview",
       "fenk-printview (fenk) " FENK_VERSION,
       {"-x"},
       "unknown option '-x'"},
      {FENK_CONVERT_BINARY,
       "fenk-convert",
       "fenk-convert (fenk) " FENK_VERSION,
       {"--x"},
       "unknown option '--x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fenk::test::Launch launch =
        fenk::test::fenkLaunch(dir, {"--version"}, fenk::test::environmentWith({}));
    launch.program = c.program;
    RunResult r = fenk::test::runProgram(launch);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first);
    EXPECT_NE(
        r.out.find("\nCopyright (C) 2026 fenk maintainers\nLicense GPLv3+: GNU GPL version 3 or "
                   "later <https://gnu.org/licenses/gpl.html>.\n"),
        std::string::npos)
        << r.out;
    launch.args = c.bad;
    r = fenk::test::runProgram(launch);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(c.name) + ": " + c.problem + "\nTry '" + c.name +
                         " --help' for more information.\n");
  }
  fs::remove_all(dir);
}

// A folder `p` with the example pair SINE, a folder `start` to run from and a home
// folder.
struct OpenFolders {
  static constexpr const char* kAccented =
      "\xC3\x9C"
      "BER";  // ÜBER
  fs::path top = fenk::test::freshRunFolder("fenk-open");
  fs::path pair = top / "p";
  OpenFolders() {
    for (const char* d : {"p", "start", "home"}) fs::create_directories(top / d);
    for (const char* name : {"SINE.DSC", "SINE.WAV"}) {
      fs::copy_file(fs::path(FENK_EXAMPLES_DIR) / name, pair / name);
      // The same pair as a desktop user may have named it, beyond ASCII.
      fs::copy_file(fs::path(FENK_EXAMPLES_DIR) / name,
                    pair / (std::string(kAccented) + (name + 4)));
    }
  }
  ~OpenFolders() { fs::remove_all(top); }
  RunResult run(const std::string& keys, const std::vector<std::string>& args) const {
    std::ofstream(top / "k") << keys;
    return runIn(top / "start",
                 {"FENK_VIDEO=headless", "FENK_KEYS=" + (top / "k").string(), "FENK_KEYS_TIMEOUT=5",
                  "HOME=" + (top / "home").string()},
                 args);
  }
};

TEST(OptionsRun, OpenStartsInThePairsFolderWithThePairLoadedAsLWould) {
  // A key for the description L shows, then a save of what was loaded as COPY.
  const std::string keys = "xSCOPY<Enter>copy<Enter>xQ";
  const OpenFolders f;
  const std::string whole = (f.pair / "SINE.DSC").string();
  const std::vector<std::vector<std::string>> cases = {{"--open", "../p/sine.dsc"},
                                                       {"--open=../p/SINE.WAV", "M"},
                                                       {"--open", (f.pair / "Sine").string()},
                                                       {"--desktop", whole},
                                                       {"M", "--open", whole},
                                                       {"--desktop", (f.pair / "\xC3\x9C"
                                                                               "ber.dsc")
                                                                         .string()}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    fs::remove(f.pair / "COPY.WAV");
    fs::remove(f.pair / "GORVFENK.CFG");
    const RunResult r = f.run(keys, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "FENK terminated correctly.\n");
    EXPECT_TRUE(slurp(f.pair / "COPY.WAV") == slurp(f.pair / "SINE.WAV"))
        << slurp(f.pair / "COPY.WAV").size() << " bytes saved";
    EXPECT_TRUE(fs::exists(f.pair / "GORVFENK.CFG"));
    EXPECT_TRUE(fs::is_empty(f.top / "start")) << "the run worked in the folder it started in";
  }
}

TEST(OptionsRun, DesktopWithoutAFileWorksInFenkOfTheHomeFolder) {
  const OpenFolders f;
  const RunResult r = f.run("Q", {"--desktop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(f.top / "home" / "FENK" / "GORVFENK.CFG"));
  EXPECT_TRUE(fs::is_empty(f.top / "start"));
}

TEST(OptionsRun, APairThatCannotBeOpenedStopsTheStartWithOneLine) {
  const OpenFolders f;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--open"},
       "fenk: option '--open' needs the name of a pair\n"
       "Try 'fenk --help' for more information.\n"},
      {{"--open", "a", "--open=b"},
       "fenk: a pair to open is named twice\n"
       "Try 'fenk --help' for more information.\n"},
      {{"--open", "../p/NINECHARS.DSC"},
       "fenk: cannot open \"../p/NINECHARS.DSC\": the name is longer than the 8 characters "
       "that L takes\n"},
      {{"--open", "../none/SINE"},
       "fenk: cannot open \"../none/SINE\": cannot enter its folder: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult r = f.run("Q", c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// The hint shows only at a terminal: `script` gives the run one.
TEST(OptionsRun, AFirstRunAtATerminalInAnEmptyFolderSaysWhereTheExamplesAre) {
  if (std::system("command -v script >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "script (util-linux) is not installed: no terminal to run at";
  const OpenFolders f;
  std::ofstream(f.top / "k") << "Q";
  const std::string command = "cd '" + (f.top / "start").string() +
                              "' && FENK_VIDEO=headless FENK_KEYS=../k script -qec '" +
                              FENK_BINARY + "' /dev/null 2>&1";
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty);
    if (!empty) fs::copy_file(f.pair / "SINE.DSC", f.top / "start" / "sine.dsc");
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[512];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    ASSERT_EQ(pclose(out), 0) << text;
    const std::string hint =
        "fenk: this folder holds no waveform to load with L; the examples are "
        "in " FENK_EXAMPLES_DIR;
    EXPECT_EQ(text.find(hint) != std::string::npos, empty) << text;
  }
}

}  // namespace
