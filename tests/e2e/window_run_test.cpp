// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the fenk binary in its window on a private Xvfb server: the same key
// script gives the same shots as a headless run, F12 writes what is on the screen,
// closing the window, a signal or the end of the X server ends the run as Q does
// (configuration written), a missing audio device costs one line and no more, with
// no display to open the window on the program says why and ends with status 1, a start
// that fails says why in a message box, and a screenshot that cannot be written says so
// in the title bar.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/test_files.h"
#include "support/window_xvfb.h"

namespace {

namespace fs = std::filesystem;
using fenk::test::slurp;

// What the runs wait for they wait for by its effect (a shot written, the process
// ended); this limit is reached only when a run hangs, however busy the machine is.
constexpr auto kHangLimit = std::chrono::seconds(60);

// The title (_NET_WM_NAME) of an X window, "" when it has none.
std::string windowTitle(const std::string& display, unsigned long window) {
  fenk::test::XLib x;
  if (!x.load()) return {};
  fenk::test::XLib::Display* d = x.openDisplay(display.c_str());
  if (!d) return {};
  fenk::test::XLib::Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (x.getWindowProperty(d, window, x.internAtom(d, "_NET_WM_NAME", 0), 0, 1024, 0, 0, &type,
                          &format, &count, &after, &data) == 0 &&
      data && format == 8)
    title.assign(reinterpret_cast<const char*>(data), count);
  if (data) x.free(data);
  x.closeDisplay(d);
  return title;
}

// A top-level window titled `title` (SDL's message box, which xdotool does not find by
// its name), waited for up to `limit`; 0 when none came.
unsigned long waitForTitledWindow(const std::string& display, const std::string& title,
                                  std::chrono::seconds limit) {
  fenk::test::XLib x;
  using QueryTree =
      int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*);
  if (!x.load()) return 0;
  const auto queryTree = reinterpret_cast<QueryTree>(dlsym(RTLD_DEFAULT, "XQueryTree"));
  fenk::test::XLib::Display* d = queryTree ? x.openDisplay(display.c_str()) : nullptr;
  if (!d) return 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  unsigned long found = 0;
  while (found == 0 && std::chrono::steady_clock::now() < end) {
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (queryTree(d, x.defaultRootWindow(d), &root, &parent, &children, &n) != 0) {
      for (unsigned int i = 0; i < n && found == 0; ++i)
        if (windowTitle(display, children[i]) == title) found = children[i];
      if (children) x.free(children);
    }
    if (found == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  x.closeDisplay(d);
  return found;
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fenk::test::freshFolder("fenk-window-run"); }
  void TearDown() override {
    program_.reset();
    fs::remove_all(dir_);
  }

  bool startXvfb() {
    if (xvfb_.start()) return true;
    why_ = xvfb_.why();
    return false;
  }

  // Starts the binary in `sub` of the temporary folder with the environment settings
  // given (FENK_* and display variables of the caller's environment are cleared).
  // Its standard output and error go to out.txt and err.txt there.
  void start(const std::string& sub, const std::vector<std::string>& env) {
    fs::create_directories(dir_ / sub);
    fenk::test::Launch launch;
    launch.program = FENK_BINARY;
    launch.env =
        fenk::test::environmentWith(env, {"FENK_KEYS", "FENK_VIDEO", "FENK_SOUND", "DISPLAY",
                                          "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"});
    launch.dir = dir_ / sub;
    launch.outFile = "out.txt";
    launch.errFile = "err.txt";
    program_ = std::make_unique<fenk::test::RunningProgram>(launch);
  }
  std::vector<std::string> windowEnv(std::vector<std::string> more = {}) const {
    more.insert(more.begin(),
                {"DISPLAY=" + xvfb_.display(), "SDL_VIDEODRIVER=x11", "FENK_SOUND=off"});
    return more;
  }
  // The exit status, or -1 when the run hung (it is killed).
  int finish() {
    const fenk::test::ProgramRun r = program_->finish(static_cast<int>(kHangLimit.count()));
    program_.reset();
    return r.status;
  }
  void signal(int sig) { program_->signal(sig); }
  unsigned long waitForWindow() { return fenk::test::findWindow(xvfb_.display(), "FENK"); }
  // Waits until file `p` is there (the run's key script has written a shot); false when
  // the run hung before it.
  bool waitForFile(const fs::path& p) {
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (!fs::exists(p)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  fenk::test::XvfbServer xvfb_;
  fs::path dir_;
  std::unique_ptr<fenk::test::RunningProgram> program_;
  std::string why_;
};

TEST_F(WindowRun, SameKeyScriptGivesTheSameShotsHeadlessAndInTheWindow) {
  if (!startXvfb()) GTEST_SKIP() << why_;
  // The start screen, the graticule switched, the plot redrawn, a wider window, page 1.
  const std::string script =
      "<shot a.png>G<shot b.png><enter><shot c.png>++<shot d.png><page 1 e.png>Q";
  for (const char* sub : {"headless", "window"}) {
    fs::create_directories(dir_ / sub);
    std::ofstream(dir_ / sub / "k", std::ios::binary) << script;
  }
  start("headless", {"FENK_VIDEO=headless", "FENK_KEYS=k", "FENK_KEYS_TIMEOUT=5"});
  ASSERT_EQ(finish(), 0) << slurp(dir_ / "headless" / "err.txt");
  start("window", windowEnv({"FENK_KEYS=k"}));
  ASSERT_EQ(finish(), 0) << slurp(dir_ / "window" / "err.txt");
  EXPECT_EQ(slurp(dir_ / "window" / "out.txt"), "FENK terminated correctly.\n");
  for (const char* shot : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
    SCOPED_TRACE(shot);
    const std::string headless = slurp(dir_ / "headless" / shot);
    ASSERT_FALSE(headless.empty());
    EXPECT_TRUE(headless == slurp(dir_ / "window" / shot)) << "the shots differ";
  }
}

TEST_F(WindowRun, F12WritesWhatTheScreenShows) {
  if (!startXvfb()) GTEST_SKIP() << why_;
  fs::create_directories(dir_ / "run");
  std::ofstream(dir_ / "run" / "k", std::ios::binary) << "<shot s.png>";
  start("run", windowEnv({"FENK_KEYS=k"}));
  const unsigned long w = waitForWindow();
  ASSERT_NE(w, 0u);
  // Once the script's shot is there the program waits at its menu for the real keys.
  ASSERT_TRUE(waitForFile(dir_ / "run" / "s.png"));
  ASSERT_TRUE(fenk::test::xdotool(xvfb_.display(),
                                  "windowfocus --sync " + std::to_string(w) + " key F12 q"));
  ASSERT_EQ(finish(), 0) << slurp(dir_ / "run" / "err.txt");
  const std::string f12 = slurp(dir_ / "run" / "FENK0000.PNG");
  ASSERT_FALSE(f12.empty());
  EXPECT_TRUE(f12 == slurp(dir_ / "run" / "s.png")) << "the screenshot differs from the shot";
}

TEST_F(WindowRun, AScreenshotThatCannotBeWrittenSaysSoInTheTitleBar) {
  if (!startXvfb()) GTEST_SKIP() << why_;
  // The run's folder goes away under it, so that no file can be made there, whoever
  // runs the test; its standard streams stay outside.
  fs::create_directories(dir_ / "run" / "work");
  std::ofstream(dir_ / "run" / "work" / "k", std::ios::binary) << "<shot s.png>";
  fenk::test::Launch launch;
  launch.program = FENK_BINARY;
  launch.env = fenk::test::environmentWith(windowEnv({"FENK_KEYS=k"}),
                                           {"FENK_*", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER"});
  launch.dir = dir_ / "run" / "work";
  launch.outFile = dir_ / "run" / "out.txt";
  launch.errFile = dir_ / "run" / "err.txt";
  program_ = std::make_unique<fenk::test::RunningProgram>(launch);
  const unsigned long w = waitForWindow();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForFile(dir_ / "run" / "work" / "s.png"));
  fs::remove_all(dir_ / "run" / "work");
  ASSERT_TRUE(
      fenk::test::xdotool(xvfb_.display(), "windowfocus --sync " + std::to_string(w) + " key F12"));
  std::string title;
  const auto end = std::chrono::steady_clock::now() + kHangLimit;
  while (title.rfind("FENK - ", 0) != 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    title = windowTitle(xvfb_.display(), w);
  }
  EXPECT_EQ(title.rfind("FENK - screenshot not written: cannot write ", 0), 0u) << title;
  signal(SIGTERM);
  finish();
  EXPECT_NE(slurp(dir_ / "run" / "err.txt").find("fenk: screenshot not written: "),
            std::string::npos);
}

TEST_F(WindowRun, AStartThatFailsSaysWhyInAMessageBoxUnlessHeadless) {
  if (!startXvfb()) GTEST_SKIP() << why_;
  // Standard error goes to a file, as from the desktop. A headless start never waits for a
  // box: the run ends at once.
  start("headless", windowEnv({"FENK_VIDEO=headless", "FENK_SCALE=huge"}));
  EXPECT_EQ(finish(), 2);
  start("window", windowEnv({"FENK_SCALE=huge"}));
  const unsigned long box =
      waitForTitledWindow(xvfb_.display(), "FENK could not start", kHangLimit);
  ASSERT_NE(box, 0u) << "no message box";
  EXPECT_FALSE(program_->ended()) << "the run did not wait for the box to be closed";
  ASSERT_TRUE(fenk::test::closeWindow(xvfb_.display(), box));
  EXPECT_EQ(finish(), 2);
  EXPECT_NE(slurp(dir_ / "window" / "err.txt").find("FENK_SCALE"), std::string::npos);
}

TEST_F(WindowRun, ClosingTheWindowOrASignalEndsTheRunAsQDoes) {
  if (!startXvfb()) GTEST_SKIP() << why_;
  struct Case {
    const char* name;
    const char* script;  // keys before the close: a prompt open, or none
    int signal;          // 0: the window's close button
  };
  const Case cases[] = {
      {"close button at the menu", "", 0},
      {"close button at a file name prompt", "L", 0},
      {"SIGTERM", "", SIGTERM},
      {"SIGINT at a prompt", "S", SIGINT},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sub = "run" + std::to_string(n++);
    fs::create_directories(dir_ / sub);
    std::ofstream(dir_ / sub / "k", std::ios::binary) << c.script << "<shot at.png>";
    start(sub, windowEnv({"FENK_KEYS=k"}));
    const unsigned long w = waitForWindow();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForFile(dir_ / sub / "at.png"));
    if (c.signal)
      signal(c.signal);
    else
      ASSERT_TRUE(fenk::test::closeWindow(xvfb_.display(), w));
    EXPECT_EQ(finish(), 0) << "the run did not end by itself: " << slurp(dir_ / sub / "err.txt");
    EXPECT_EQ(slurp(dir_ / sub / "out.txt"), "FENK terminated correctly.\n");
    EXPECT_TRUE(fs::exists(dir_ / sub / "GORVFENK.CFG")) << "no configuration written";
  }
}

TEST_F(WindowRun, WithoutAnAudioDeviceOneLineSaysSoAndTheRunGoesOn) {
  if (!startXvfb()) GTEST_SKIP() << why_;
  fs::create_directories(dir_ / "run");
  // Two failed loads, each with the error beep; ALSA is pointed at a card that no
  // machine has, which makes its library print its several lines.
  std::ofstream(dir_ / "run" / "k", std::ios::binary)
      << "LNOSUCH<Enter><wait 500> <wait 100>LNOSUCH<Enter><wait 500> <wait 100>Q";
  start("run", {"DISPLAY=" + xvfb_.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=alsa",
                "ALSA_CARD=fenk-none", "FENK_KEYS=k"});
  ASSERT_EQ(finish(), 0) << slurp(dir_ / "run" / "err.txt");
  EXPECT_EQ(slurp(dir_ / "run" / "out.txt"), "FENK terminated correctly.\n");
  const std::string err = slurp(dir_ / "run" / "err.txt");
  EXPECT_EQ(err.rfind("fenk: no audio device: beeps are silent", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(WindowRun, WithoutADisplayTheProgramSaysWhyAndEndsWithStatus1) {
  fs::create_directories(dir_ / "xdg");
  fs::permissions(dir_ / "xdg", fs::perms::owner_all);
  const std::string runtime = "XDG_RUNTIME_DIR=" + (dir_ / "xdg").string();
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* cause;
  };
  const Case cases[] = {
      {"no display at all", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"an X display that is not there", {"DISPLAY=:999"}, "the X display :999 cannot be reached"},
      {"a Wayland display that is not there",
       {"WAYLAND_DISPLAY=fenk-none", runtime},
       "the Wayland display fenk-none cannot be reached"},
      {"a video driver that is not there",
       {"SDL_VIDEODRIVER=fenk-none"},
       "SDL_VIDEODRIVER=fenk-none cannot be reached"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sub = "run" + std::to_string(n++);
    start(sub, c.env);
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(slurp(dir_ / sub / "out.txt"), "Cannot initialise EGA/EGA Emulation graphics.\n");
    // One line: the cause and the way out, and nothing from the libraries.
    const std::string err = slurp(dir_ / sub / "err.txt");
    EXPECT_EQ(err.rfind("fenk: cannot open the window: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.cause), std::string::npos) << err;
    EXPECT_NE(err.find("set FENK_VIDEO=headless"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(dir_ / sub / "GORVFENK.CFG"));
  }
}

TEST_F(WindowRun, AHangUpOrALostDisplayEndsTheRunAsQDoes) {
  for (const bool lostDisplay : {false, true}) {
    SCOPED_TRACE(lostDisplay ? "the X server ends" : "SIGHUP");
    if (!startXvfb()) GTEST_SKIP() << why_;
    const std::string sub = lostDisplay ? "lost" : "hup";
    fs::create_directories(dir_ / sub);
    std::ofstream(dir_ / sub / "k", std::ios::binary) << "<shot at.png>";
    start(sub, windowEnv({"FENK_KEYS=k"}));
    ASSERT_NE(waitForWindow(), 0u);
    for (int i = 0; i < 500 && !fs::exists(dir_ / sub / "at.png"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (lostDisplay)
      xvfb_.stop();
    else
      signal(SIGHUP);
    EXPECT_EQ(finish(), 0) << "the run did not end by itself: " << slurp(dir_ / sub / "err.txt");
    EXPECT_EQ(slurp(dir_ / sub / "out.txt"), "FENK terminated correctly.\n");
    EXPECT_TRUE(fs::exists(dir_ / sub / "GORVFENK.CFG")) << "no configuration written";
    EXPECT_EQ(
        slurp(dir_ / sub / "err.txt"),
        lostDisplay ? "fenk: the connection to the display broke; fenk ends as Q does\n" : "");
    xvfb_.stop();
  }
}

TEST_F(WindowRun, APrinterThatKeepsTheWindowWaitingStillLetsASignalEndTheRun) {
  if (!startXvfb()) GTEST_SKIP() << why_;
  // The route's command never reads its job and runs for a minute; its shell's number
  // is written first, so the test can end it afterwards.
  fs::create_directories(dir_ / "run");
  std::ofstream(dir_ / "run" / "k", std::ios::binary) << "P21";
  start("run", windowEnv({"FENK_KEYS=k", "FENK_LPT1=|echo $$ >started; exec sleep 60"}));
  ASSERT_NE(waitForWindow(), 0u);
  for (int i = 0; i < 500 && slurp(dir_ / "run" / "started").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string started = slurp(dir_ / "run" / "started");
  ASSERT_FALSE(started.empty()) << "the print did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the wait for its end
  signal(SIGTERM);
  const int status = finish();
  kill(std::stoi(started), SIGKILL);
  EXPECT_EQ(status, 0) << "the run did not end by itself: " << slurp(dir_ / "run" / "err.txt");
  EXPECT_EQ(slurp(dir_ / "run" / "out.txt"), "FENK terminated correctly.\n");
  EXPECT_TRUE(fs::exists(dir_ / "run" / "GORVFENK.CFG")) << "no configuration written";
  EXPECT_EQ(slurp(dir_ / "run" / "err.txt"),
            "fenk: printing to LPT1 (|echo $$ >started; exec sleep 60): the program was asked "
            "to quit before the command had ended; it goes on by itself\n");
}

}  // namespace
