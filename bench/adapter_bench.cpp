// Update mode against a simulated adapter that answers at its first status read,
// headless, with the 500-sample window: the cost of one pass of the update loop
// (key poll, status test, retrieval handshake, re-arm, page flip and redraw) beside
// redrawPlot alone, measured in the same run. The loop's overhead is the part of a
// pass beyond its redraw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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
    s.portStatus = static_cast<std::int16_t>(s.portBase + 1);
    s.portControl = static_cast<std::int16_t>(s.portBase + 2);
    io->ports.simulatedAdapter(s.portBase)->setTiming({0, 0});
  }
  // One update-mode run of `passes` acquisitions, ended by ESC.
  void updateRun(int passes) {
    for (int i = 0; i < passes; ++i) io->keys.pushKey("a");
    io->keys.pushKey(std::string(platform::kKeyEsc));
    adapter::runAcquisition(s, *io, false);
  }
};

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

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

// Both in one run: a pass of update mode (less the run's start and exit, measured
// with a run of no passes) and redrawPlot alone on the same state.
void BM_UpdateModeOverhead(benchmark::State& state) {
  Bench b;
  const int passes = static_cast<int>(state.range(0));
  double loop_s = 0, redraw_s = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.updateRun(passes);
    const auto t1 = Clock::now();
    b.updateRun(0);
    const auto t2 = Clock::now();
    b.io->screen.setScreenPages(1, 0);
    for (int i = 0; i < passes; ++i) fenk::display::redrawPlot(b.s, *b.io);
    b.io->screen.setScreenPages(0, 0);
    const auto t3 = Clock::now();
    loop_s += seconds((t1 - t0) - (t2 - t1));
    redraw_s += seconds(t3 - t2);
  }
  const double n = static_cast<double>(state.iterations()) * passes;
  const double pass = loop_s / n, redraw = redraw_s / n;
  state.counters["acquisitions_per_s"] = 1.0 / pass;
  state.counters["redraws_per_s"] = 1.0 / redraw;
  state.counters["pass_us"] = pass * 1e6;
  state.counters["redraw_us"] = redraw * 1e6;
  state.counters["overhead_pct"] = 100.0 * (pass - redraw) / redraw;
}
BENCHMARK(BM_UpdateModeOverhead)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A pass of update mode against redrawPlot alone: at most 20 % more.
  if (const auto pct = reporter.counter("BM_UpdateModeOverhead/1000", "overhead_pct"))
    bench::printRatio("updatePass/redrawPlot", 1.0 + *pct / 100.0, 1.2);
  return 0;
}
