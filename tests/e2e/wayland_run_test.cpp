// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run of the fenk binary in its window on a real Wayland compositor (weston,
// headless, tests/support/weston_server.h), SDL_VIDEODRIVER=wayland: the window opens,
// a key script runs in it and gives the same shots as a headless run, keys from the
// compositor's keyboard arrive (F12 writes what the screen shows), and Q ends the run
// as it ends a headless one, with nothing on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_folder.h"
#include "support/weston_server.h"

namespace {

namespace fs = std::filesystem;
using fenk::test::slurp;

// The binary in `dir` with the environment settings given; returns its exit status,
// or -1 when it had not ended after `seconds` (it is then killed). `whileRunning` is
// called once, after the start.
template <typename Action>
int runIn(const fs::path& dir, const std::vector<std::string>& env, int seconds,
          Action whileRunning) {
  fenk::test::Launch launch = fenk::test::fenkLaunch(
      dir, {},
      fenk::test::environmentWith(
          env, {"DISPLAY", "WAYLAND_DISPLAY", "FENK_KEYS", "FENK_VIDEO", "SDL_AUDIODRIVER"}));
  launch.outFile = "out.txt";
  launch.errFile = "err.txt";
  fenk::test::RunningProgram fenk(launch);
  whileRunning();
  return fenk.finish(seconds).status;
}

TEST(WaylandRun, ScriptAndKeyboardRunInTheWindowAsHeadlessAndQEndsIt) {
  fenk::test::WestonServer weston;
  if (!weston.start()) GTEST_SKIP() << weston.why();
  const fs::path dir = fenk::test::freshRunFolder("fenk-wayland-run");
  const std::string shots =
      "<shot a.png>G<shot b.png><enter><shot c.png>++<shot e.png><page 1 d.png>";
  for (const char* sub : {"headless", "wayland"}) fs::create_directories(dir / sub);
  std::ofstream(dir / "headless" / "k", std::ios::binary) << shots << "Q";
  std::ofstream(dir / "wayland" / "k", std::ios::binary) << shots;
  ASSERT_EQ(runIn(dir / "headless", {"FENK_VIDEO=headless", "FENK_KEYS=k", "FENK_KEYS_TIMEOUT=5"},
                  10, [] {}),
            0)
      << slurp(dir / "headless" / "err.txt");

  // The script ends at the menu; then F12 and Q come from the compositor's keyboard.
  // Under the sanitizers the leak check is off for this run: the libraries SDL loads
  // for Wayland (libdecor's plugin, pango, fontconfig) keep allocations for the life of
  // the process and are unloaded before the check, so no suppression can name them;
  // the headless and X11 runs check fenk's own memory.
  bool typed = false;
  std::vector<std::string> env = weston.clientEnvironment();
  env.insert(env.end(), {"SDL_VIDEODRIVER=wayland", "FENK_SOUND=off", "FENK_KEYS=k",
                         "ASAN_OPTIONS=detect_leaks=0"});
  const int status = runIn(dir / "wayland", env, 20, [&] {
    for (int i = 0; i < 1000 && !fs::exists(dir / "wayland" / "d.png"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    typed = weston.typeKeys(std::string{88, 16});  // KEY_F12, KEY_Q
  });
  ASSERT_TRUE(typed);
  ASSERT_EQ(status, 0) << slurp(dir / "wayland" / "err.txt");
  EXPECT_EQ(slurp(dir / "wayland" / "out.txt"), "FENK terminated correctly.\n");
  EXPECT_EQ(slurp(dir / "wayland" / "err.txt"), "");
  EXPECT_TRUE(fs::exists(dir / "wayland" / "GORVFENK.CFG"));
  for (const char* shot : {"a.png", "b.png", "c.png", "e.png", "d.png"}) {
    SCOPED_TRACE(shot);
    const std::string headless = slurp(dir / "headless" / shot);
    ASSERT_FALSE(headless.empty());
    EXPECT_TRUE(headless == slurp(dir / "wayland" / shot)) << "the shots differ";
  }
  // F12 writes the shown page, which the script's last shot of it also holds.
  const std::string f12 = slurp(dir / "wayland" / "FENK0000.PNG");
  ASSERT_FALSE(f12.empty()) << "F12 from the compositor's keyboard wrote no screenshot";
  EXPECT_TRUE(f12 == slurp(dir / "headless" / "e.png")) << "the screenshot differs";
  fs::remove_all(dir);
}

}  // namespace
