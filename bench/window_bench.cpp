// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a private Xvfb server, measured. First the whole program, started as a
// user starts it: time from start to its window being mapped, resident memory at the
// menu, and what it costs while it sits at the menu for 10 s (processor time, its
// wake-ups, and the X server's processor time). Then, in this process: a key event to
// the frame that shows its effect and the cost of scaling one frame; then update mode
// against the simulated adapter at its own timing, 5 s each with the 32K buffer (an
// acquisition every 33 ms) and the 4K buffer (every 4 ms, faster than the display
// refreshes): processor time per second, beside the work of sixty new frames a second
// (redrawPlot of moving traces and a present at the refresh), frames presented per
// second, and the paced wait on an adapter that never answers.
//
// Run from the build folder (the fenk binary beside this one):  ./window_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/acquisition.h"
#include "adapter/port_lines.h"
#include "bench_report.h"
#include "display/plot_frame.h"
#include "platform/headless/sound_silent.h"
#include "platform/platform.h"
#include "platform/ports/port_sim.h"
#include "platform/screen/screen_model.h"
#include "platform/sdl/picture_scaling.h"
#include "platform/sdl/window_sdl.h"
#include "state/scope_state.h"
#include "support/test_files.h"
#include "support/test_platform.h"
#include "support/window_xvfb.h"

namespace {

using namespace fenk;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fenk::test::XvfbServer xvfb;

// Update mode for a while: processor time of this process per second of wall time (in
// per cent of a core), the X server's, frames presented and acquisitions per second.
struct UpdateFigures {
  double cpuPercent = -1, xServerCpuPercent = -1, framesPerSecond = -1, acquisitionsPerSecond = -1;
};

// Figures with a target, printed as RATIO lines at the end.
struct Figures {
  double idleCpuPercent = -1, idleWakeups = -1, residentMiB = -1;
  double mappedOverBare = -1;
  double keyToFrame_ms = -1, frameInterval_ms = -1;
  double refreshWorkPercent = -1, statusWaitCpuPercent = -1;
  UpdateFigures update32k, update4k;
} figures;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// ---- the whole program ------------------------------------------------------------

struct ProcessTimes {
  long long cpuTicks = 0;  // user + system, all threads
  long long switches = 0;  // voluntary + involuntary context switches, all threads
};

ProcessTimes processTimes(pid_t pid) {
  ProcessTimes t;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields after the name: state is 3rd overall; utime and stime are the 14th and 15th.
    for (int i = 3; i <= 15 && rest >> field; ++i)
      if (i == 14 || i == 15) t.cpuTicks += std::stoll(field);
  }
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream st(task.path() / "status");
    while (std::getline(st, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        t.switches += std::stoll(line.substr(line.find(':') + 1));
    }
  }
  return t;
}

long residentKiB(pid_t pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(st, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

int threadCount(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for ([[maybe_unused]] const auto& t :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
    ++n;
  return n;
}

pid_t launch(const std::vector<std::string>& argv, const fs::path& dir) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("FENK_KEYS");
    unsetenv("FENK_VIDEO");
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
      _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// Starts the program and returns how long until the X server mapped its window (ms),
// or a negative number when it was not mapped within 5 s.
double startUntilMapped(const std::vector<std::string>& argv, const fs::path& dir, pid_t& pid) {
  fenk::test::XLib x;
  if (!x.load()) return -1;
  auto* d = x.openDisplay(xvfb.display().c_str());
  if (!d) return -1;
  x.selectInput(d, x.defaultRootWindow(d), fenk::test::XLib::kSubstructureNotifyMask);
  x.sync(d, 0);
  const auto t0 = Clock::now();
  pid = launch(argv, dir);
  double result = -1;
  while (result < 0 && Clock::now() - t0 < std::chrono::seconds(5)) {
    pollfd p{x.connectionNumber(d), POLLIN, 0};
    poll(&p, 1, 100);
    while (x.pending(d) > 0) {
      fenk::test::XLib::Event e{};
      x.nextEvent(d, &e);
      if (e.type == fenk::test::XLib::kMapNotify && result < 0) result = ms(Clock::now() - t0);
    }
  }
  x.closeDisplay(d);
  return result;
}

// The least a program can do to show an SDL window drawn through the window surface:
// the yardstick for the program's own start.
[[noreturn]] void bareWindow() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                   700, SDL_WINDOW_SHOWN);
  SDL_Surface* s = SDL_GetWindowSurface(w);
  SDL_FillRect(s, nullptr, 0);
  SDL_UpdateWindowSurface(w);
  for (;;) SDL_WaitEvent(nullptr);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

void measureWholeProgram(const std::string& binary, const std::string& self) {
  const fs::path dir = fenk::test::freshFolder("fenk-window-bench");
  // Each run starts a bare SDL window and then the program, one right after the other,
  // so that the pair sees the same state of the machine; the ratio is taken per pair.
  std::vector<double> mapped, bare, ratios;
  for (int run = 0; run < 9; ++run) {
    pid_t pid = -1;
    const double bareMs = startUntilMapped({self, "--bare-window"}, dir, pid);
    if (bareMs >= 0) bare.push_back(bareMs);
    stop(pid);
    const double t = startUntilMapped({binary}, dir, pid);
    if (t >= 0) mapped.push_back(t);
    if (t >= 0 && bareMs > 0) ratios.push_back(t / bareMs);
    if (run == 0) {
      std::this_thread::sleep_for(std::chrono::seconds(1));  // at the menu
      const long rss = residentKiB(pid);
      const int threads = threadCount(pid);
      const ProcessTimes a = processTimes(pid), xa = processTimes(xvfb.pid());
      std::this_thread::sleep_for(std::chrono::seconds(10));
      const ProcessTimes b = processTimes(pid), xb = processTimes(xvfb.pid());
      const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
      figures.idleCpuPercent = 100.0 * static_cast<double>(b.cpuTicks - a.cpuTicks) / tick / 10.0;
      figures.idleWakeups = static_cast<double>(b.switches - a.switches) / 10.0;
      figures.residentMiB = static_cast<double>(rss) / 1024.0;
      std::printf(
          "idle at the menu for 10 s: %.2f %% of a core, %.1f wake-ups/s, X server %.2f %%\n",
          100.0 * static_cast<double>(b.cpuTicks - a.cpuTicks) / tick / 10.0,
          static_cast<double>(b.switches - a.switches) / 10.0,
          100.0 * static_cast<double>(xb.cpuTicks - xa.cpuTicks) / tick / 10.0);
      std::printf("resident memory at the menu: %.1f MiB (%d threads)\n",
                  static_cast<double>(rss) / 1024.0, threads);
    }
    stop(pid);
  }
  fs::remove_all(dir);
  if (mapped.empty()) {
    std::printf("first window mapped: never (the program did not map a window)\n");
    return;
  }
  figures.mappedOverBare = median(ratios);
  std::printf(
      "start to first window mapped: median %.1f ms (min %.1f, max %.1f, %zu runs); a bare SDL "
      "window in the same runs: median %.1f ms (min %.1f, max %.1f); median ratio of the "
      "pairs %.3f\n",
      median(mapped), *std::min_element(mapped.begin(), mapped.end()),
      *std::max_element(mapped.begin(), mapped.end()), mapped.size(), median(bare),
      bare.empty() ? -1.0 : *std::min_element(bare.begin(), bare.end()),
      bare.empty() ? -1.0 : *std::max_element(bare.begin(), bare.end()), figures.mappedOverBare);
}

// ---- in this process ----------------------------------------------------------------

// A key pressed on the X server (XTest) until the window shows the frame drawn for it:
// the event's way into the key buffer, the drawing, and presenting. Each key comes a
// while after the previous frame, as typed keys do.
void BM_KeyToPresentedFrame(benchmark::State& state) {
  platform::SdlWindow window{platform::Settings{}};
  platform::ScreenModel model;
  if (!window.openGraphics()) {
    state.SkipWithError("no window");
    return;
  }
  window.present(model);
  const unsigned long id = fenk::test::findWindow(xvfb.display(), "FENK");
  fenk::test::xdotool(xvfb.display(), "windowfocus --sync " + std::to_string(id));
  fenk::test::XLib x;
  auto* d = x.load() ? x.openDisplay(xvfb.display().c_str()) : nullptr;
  if (!d || !x.fakeKeyEvent) {
    state.SkipWithError("no XTest");
    return;
  }
  const unsigned int right = x.keysymToKeycode(d, 0xFF53);  // Right
  platform::KeyBuffer keys;
  std::uint8_t colour = 1;
  double total_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window.pumpEvents(keys, 30);
    keys.clear();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    x.fakeKeyEvent(d, right, 1, 0);
    x.fakeKeyEvent(d, right, 0, 0);
    x.sync(d, 0);
    while (keys.empty()) window.pumpEvents(keys, -1);
    // What a navigation key redraws: the window bar, one strip across the plot.
    colour = static_cast<std::uint8_t>(colour % 15 + 1);
    std::fill(model.pageData(0) + 285 * 640, model.pageData(0) + 290 * 640, colour);
    model.markDrawn();
    const auto frames = window.framesPresented();
    window.present(model);
    while (window.framesPresented() == frames) window.pumpEvents(keys, 1);
    total_ms += ms(Clock::now() - t0);
  }
  figures.keyToFrame_ms = total_ms / static_cast<double>(state.iterations());
  figures.frameInterval_ms = static_cast<double>(window.frameInterval_ms());
  x.closeDisplay(d);
}
BENCHMARK(BM_KeyToPresentedFrame)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// ---- update mode in the window -----------------------------------------------------

// Processor time of this process so far (all threads, user and system), in seconds.
double processCpu_s() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The program's platform on the window with the simulated adapter at its own timing,
// in graphics mode with the 43-row grid, page 0 drawn and shown.
struct WindowRig {
  WindowRig() {
    test::TestPlatformOptions options;
    auto win = std::make_unique<platform::SdlWindow>(platform::Settings{});
    window = win.get();
    options.video = std::move(win);
    options.sound = std::make_unique<platform::SilentSound>();
    options.time = platform::makeSystemTimeSource();
    io = test::makeTestPlatform(std::move(options)).io;
    std::string error;
    io->ports.configure("sim", "", error);
    io->ports.setSimulationSettings(&s.current);  // as main gives it
    io->screen.openGraphics();
    io->screen.setTextGrid(43);
    adapter::addressPortRegisters(s);
  }
  platform::SimulatedAdapter& sim() { return *io->ports.simulatedAdapter(s.portBase); }
  // Update mode until ESC comes after `ms`, as a user leaves it running.
  void updateFor(std::int64_t ms) {
    io->keys.setScript({platform::ScriptStep{platform::ScriptStep::Kind::Key,
                                             std::string(platform::kKeyEsc), ms, "", -1}});
    adapter::runAcquisition(s, *io, false);
  }

  state::ScopeState s;
  std::unique_ptr<platform::Platform> io;
  platform::SdlWindow* window = nullptr;
};

// What one frame of update mode needs: redrawPlot of new traces on the hidden page, the
// page flip, and the frame presented at its refresh. The traces move from frame to
// frame (a sine wave, shifted), so the whole plot is new in every frame, as it is with
// an adapter that sends its samples. Processor seconds per frame.
double frameWork_s(WindowRig& r, int frames) {
  const auto interval = std::chrono::duration<double, std::milli>(r.window->frameInterval_ms());
  int shown = 0;
  double cpu = 0;
  for (int i = 0; i < frames; ++i) {
    for (std::size_t k = 0; k < r.s.ch1Samples.size(); ++k)
      r.s.ch1Samples[k] = static_cast<std::int16_t>(
          128 + 100 * std::sin(0.05 * static_cast<double>(k) + 0.3 * static_cast<double>(i)));
    std::this_thread::sleep_for(interval);
    const auto before = r.window->framesPresented();
    const double cpu0 = processCpu_s();
    const int hidden = 1 - shown;
    r.io->screen.setScreenPages(hidden, shown);
    display::redrawPlot(r.s, *r.io);
    r.io->screen.setScreenPages(hidden, hidden);
    shown = hidden;
    r.window->present(r.io->screen.model());
    while (r.window->framesPresented() == before) r.window->present(r.io->screen.model());
    cpu += processCpu_s() - cpu0;
  }
  std::fill(r.s.ch1Samples.begin(), r.s.ch1Samples.end(), 0);
  r.io->screen.setScreenPages(0, 0);
  return cpu / frames;
}

// Update mode for `ms` with the settings the rig's state holds.
UpdateFigures updateModeRun(WindowRig& r, std::int64_t ms) {
  const auto f0 = r.window->framesPresented();
  const int stops0 = r.sim().stops();
  const ProcessTimes x0 = processTimes(xvfb.pid());
  const double cpu0 = processCpu_s();
  const auto t0 = Clock::now();
  r.updateFor(ms);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = processCpu_s() - cpu0;
  const ProcessTimes x1 = processTimes(xvfb.pid());
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  UpdateFigures u;
  u.cpuPercent = 100.0 * cpu / wall;
  u.xServerCpuPercent = 100.0 * static_cast<double>(x1.cpuTicks - x0.cpuTicks) / tick / wall;
  u.framesPerSecond = static_cast<double>(r.window->framesPresented() - f0) / wall;
  // Every acquisition ends with one retrieval handshake, the stop the adapter sees.
  u.acquisitionsPerSecond = static_cast<double>(r.sim().stops() - stops0) / wall;
  return u;
}

void measureUpdateMode() {
  WindowRig r;
  if (!r.window->isOpen()) {
    std::printf("update mode in the window: no window\n");
    return;
  }
  figures.frameInterval_ms = static_cast<double>(r.window->frameInterval_ms());
  const double perFrame_s = frameWork_s(r, 120);
  figures.refreshWorkPercent = 100.0 * perFrame_s * 1000.0 / figures.frameInterval_ms;
  std::printf(
      "one frame (redrawPlot, flip, present at scale %d): %.0f us of processor time; at the "
      "refresh rate (%.0f ms) %.2f %% of a core\n",
      r.window->openingScale(), perFrame_s * 1e6, figures.frameInterval_ms,
      figures.refreshWorkPercent);

  const auto report = [](const char* what, const UpdateFigures& u) {
    std::printf(
        "update mode, %s, 5 s: %.2f %% of a core (X server %.2f %%), %.1f acquisitions/s, "
        "%.1f frames/s; %.2f times the work of sixty new frames a second\n",
        what, u.cpuPercent, u.xServerCpuPercent, u.acquisitionsPerSecond, u.framesPerSecond,
        u.cpuPercent / figures.refreshWorkPercent);
  };
  // The start values: the 32K buffer at 1 us per sample, an acquisition every 33 ms.
  figures.update32k = updateModeRun(r, 5000);
  report("32K buffer at 1 us per sample", figures.update32k);
  // The 4K buffer: an acquisition every 4 ms, faster than the display refreshes.
  r.s.current.bufferLast = 4095;
  figures.update4k = updateModeRun(r, 5000);
  report("4K buffer at 1 us per sample", figures.update4k);

  // An adapter that never answers: the paced wait on the status line alone.
  r.sim().setTiming({3'600'000'000, 0, 3'600'000'000});
  const double cpu0 = processCpu_s();
  const auto t0 = Clock::now();
  r.updateFor(5000);
  figures.statusWaitCpuPercent =
      100.0 * (processCpu_s() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf(
      "waiting 5 s on an adapter that never answers: %.2f %% of a core; %.2f times the work "
      "of sixty new frames a second\n",
      figures.statusWaitCpuPercent, figures.statusWaitCpuPercent / figures.refreshWorkPercent);
}

// Scaling one page into window pixels, at the scales of common desktops.
void BM_ScaleOneFrame(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> page(platform::kPagePixels);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i % 16);
  const int w = 640 * k, h = 350 * k;
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(w) * h);
  std::array<std::uint32_t, 16> palette{};
  const platform::PictureRect r = platform::pictureRect(w, h, false);
  for (auto _ : state) {
    platform::drawPicture(page.data(), palette, dst.data(), w, w, h, r, 0);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_ScaleOneFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--bare-window") bareWindow();
  if (!xvfb.start()) {
    std::printf("window_bench: %s\n", xvfb.why().c_str());
    return 1;
  }
  fenk::test::useDisplay(xvfb.display());
  setenv("FENK_SOUND", "off", 1);
  const fs::path binary = fs::absolute(fs::path(argv[0])).parent_path() / "fenk";
  if (fs::exists(binary))
    measureWholeProgram(binary.string(), fs::absolute(fs::path(argv[0])).string());
  else
    std::printf("no fenk binary beside %s: whole-program figures left out\n", argv[0]);
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  measureUpdateMode();

  // The targets: no processor time and no periodic wake-ups at the menu; the window
  // mapped not much later than a bare SDL window in the same runs; at most 20 MiB
  // resident; a key's frame within one display frame. Update mode, with either buffer,
  // costs no more than sixty new frames a second would, and so does the wait on an
  // adapter that never answers; frames are presented at the display's refresh rate.
  using bench::Aim;
  const auto ratio = [](const char* name, double value, double target, Aim aim = Aim::atMost) {
    if (value >= 0) bench::printRatio(name, value, target, aim);
  };
  ratio("idleCpuPercent/core", figures.idleCpuPercent, 1);
  ratio("idleWakeups/second", figures.idleWakeups, 1);
  ratio("windowMapped/bareSdlWindow", figures.mappedOverBare, 1.25);
  ratio("resident_MiB", figures.residentMiB, 20);
  if (figures.keyToFrame_ms >= 0 && figures.frameInterval_ms > 0)
    ratio("keyToFrame/displayFrame", figures.keyToFrame_ms / figures.frameInterval_ms, 1);
  const auto overRefresh = [&](const char* name, double cpuPercent) {
    if (figures.refreshWorkPercent > 0 && cpuPercent >= 0)
      ratio(name, cpuPercent / figures.refreshWorkPercent, 1);
  };
  overRefresh("updateModeCpu/refreshWork", figures.update32k.cpuPercent);
  overRefresh("updateMode4kCpu/refreshWork", figures.update4k.cpuPercent);
  overRefresh("statusWaitCpu/refreshWork", figures.statusWaitCpuPercent);
  if (figures.update4k.framesPerSecond >= 0 && figures.frameInterval_ms > 0)
    ratio("updateModeFrames/displayRefresh",
          figures.update4k.framesPerSecond * figures.frameInterval_ms / 1000.0, 0.9, Aim::atLeast);
  return 0;
}
