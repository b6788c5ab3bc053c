// SPDX-License-Identifier: GPL-3.0-or-later
// Update mode against a simulated adapter that answers at its first status read,
// headless: the cost of one pass of the update loop (key poll, status test, retrieval
// handshake, re-arm and page flip, with the plot put off until its page is used) beside
// redrawPlot alone, measured in the same run. A pass may cost no more than one redraw:
// the loop's own work stays below that of drawing the frames it makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "adapter/acquisition.h"
#include "adapter/port_lines.h"
#include "bench_platform.h"
#include "bench_report.h"
#include "display/plot_frame.h"
#include "platform/platform.h"
#include "platform/ports/port_sim.h"
#include "state/scope_state.h"

namespace {

using namespace fenk;

struct Bench : bench::BenchRig {
  Bench() {
    adapter::addressPortRegisters(s);
    io->ports.simulatedAdapter(s.portBase)->setTiming({0, 0});
  }
  // One update-mode run of `passes` acquisitions, ended by ESC.
  void updateRun(int passes) {
    for (int i = 0; i < passes; ++i) io->keys.pushKey("a");
    io->keys.pushKey(std::string(platform::kKeyEsc));
    adapter::runAcquisition(s, *io, false);
  }
};

void BM_RedrawPlot(benchmark::State& state) {
  Bench b;
  b.io->screen.setScreenPages(1, 0);
  for (auto _ : state) fenk::display::redrawPlot(b.s, *b.io);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedrawPlot);

void BM_UpdateModePass(benchmark::State& state) {
  Bench b;
  const int passes = static_cast<int>(state.range(0));
  for (auto _ : state) b.updateRun(passes);
  state.SetItemsProcessed(state.iterations() * passes);
}
BENCHMARK(BM_UpdateModePass)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double run = reporter.ns("BM_UpdateModePass/1000"), redraw = reporter.ns("BM_RedrawPlot");
  if (run > 0 && redraw > 0) {
    const double pass = run / 1000;
    std::printf("\nupdate-mode pass %.2f us, redrawPlot %.2f us\n", pass / 1000, redraw / 1000);
    bench::printRatio("updateModePass/redrawPlot", pass / redraw, 1);
  }
  return 0;
}
