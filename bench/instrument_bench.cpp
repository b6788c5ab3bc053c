// Cost of the instrument screen against the cost of clearing one 640 × 350 page with
// memset, measured in one run: one navigation key's redraw (window bar and time
// labels, both pages) and the whole start screen (frame, menu, status panel, plot,
// window bar and time labels). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/scope_state.h"
#include "console/screen_layout.h"
#include "console/status_panel.h"
#include "display/plot_frame.h"
#include "platform/platform.h"

#include "bench_platform.h"

namespace {

using namespace fenk;

struct Bench {
  app::ScopeState s;
  std::unique_ptr<platform::Platform> io;
  Bench() {
    io = bench::makeBenchPlatform(s);
  }
};

void pageMemset(benchmark::State& state) {
  std::vector<std::uint8_t> page(platform::kPagePixels);
  int colour = 0;
  for (auto _ : state) {
    std::memset(page.data(), ++colour & 15, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(pageMemset);

void navigationKey(benchmark::State& state) {
  Bench b;
  console::drawScreenFrame(b.s, *b.io);
  console::drawMenuPanel(b.s, *b.io);
  for (auto _ : state) {
    b.s.windowStart = static_cast<std::int16_t>((b.s.windowStart + 50) % 32000);
    display::drawWindowBar(b.s, *b.io);
    console::drawTimeLabels(b.s, *b.io);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(navigationKey);

void startScreen(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    console::drawScreenFrame(b.s, *b.io);
    console::drawMenuPanel(b.s, *b.io);
    console::drawStatusPanel(b.s, *b.io);
    display::redrawPlot(b.s, *b.io);
    display::drawWindowBar(b.s, *b.io);
    console::drawTimeLabels(b.s, *b.io);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(startScreen);

// Keeps the console output and notes each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double page = reporter.ns["pageMemset"];
  if (page <= 0) return 0;
  struct Target {
    const char* name;
    double limit;
  } targets[] = {{"navigationKey", 5}, {"startScreen", 60}};
  std::cout << "\nIn page memsets (" << page << " ns each):\n";
  for (const auto& t : targets) {
    if (!reporter.ns.count(t.name)) continue;
    const double ratio = reporter.ns[t.name] / page;
    std::cout << "  " << t.name << ": " << ratio << " (target <= " << t.limit << ")"
              << (ratio <= t.limit ? "" : "  OVER") << "\n";
  }
  for (const auto& t : targets)
    if (reporter.ns.count(t.name))
      std::cout << "RATIO " << t.name << "/pageMemset " << reporter.ns[t.name] / page
                << " <= " << t.limit << "\n";
  benchmark::Shutdown();
  return 0;
}
