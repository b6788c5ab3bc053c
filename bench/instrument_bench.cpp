// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the instrument screen against the cost of clearing one 640 × 350 page with
// memset, measured in one run: one navigation key's redraw (window bar and time
// labels, both pages) and the whole start screen (frame, menu, status panel, plot,
// window bar and time labels). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_platform.h"
#include "bench_report.h"
#include "console/screen_layout.h"
#include "console/status_panel.h"
#include "display/plot_frame.h"
#include "platform/platform.h"
#include "state/scope_state.h"

namespace {

using namespace fenk;

using Bench = bench::BenchRig;

[[maybe_unused]] const auto* const baseline = bench::registerPageMemset();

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::printTimeRatios(reporter,
                         {{"navigationKey", "pageMemset", 5}, {"startScreen", "pageMemset", 60}});
  benchmark::Shutdown();
  return 0;
}
