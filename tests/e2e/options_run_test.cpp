// The fenk binary's --help and --version: they print and end with status 0 before
// anything else happens (no setting read, no window, no file), and every other
// command line, odd options included, stays the DOS command line.
#include <gtest/gtest.h>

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
      EXPECT_EQ(r.out.rfind("Usage: fenk [M]\n", 0), 0u) << r.out;
      for (const char* part : {"FENK_VIDEO=window|headless", "FENK_HOME_FOLDER", "Q quit",
                               "GORVFENK.CFG", "Exit status: 0 after Q, 1 when the window"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    } else {
      EXPECT_EQ(r.out, "fenk " FENK_VERSION "\n");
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

}  // namespace
