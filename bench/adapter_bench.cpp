// Update mode against a simulated adapter that answers at its first status read,
// headless, with the 500-sample window: the cost of one pass of the update loop
// (key poll, status test, retrieval handshake, re-arm, page flip and redraw) beside
// its lower bound (the same line operations and redraw called directly) and beside
// redrawPlot alone, measured in the same run. The loop's overhead is the part of a
// pass beyond its lower bound.
#include <benchmark/benchmark.h>

#include <chrono>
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

// The lower bound of a pass: what every pass must do, called directly with no loop
// around it: the status read, the retrieval handshake with its count loop, the cycle
// start (and so the same port accesses and busy-waits as a pass), and redrawPlot on
// the page that is not shown.
void passBound(Bench& b, int passes) {
  b.io->screen.setScreenPages(1, 0);
  for (int i = 0; i < passes; ++i) {
    benchmark::DoNotOptimize(adapter::readStatusLine(b.s, *b.io));
    adapter::retrieveSamples(b.s, *b.io, b.s.windowSamples + 1);
    adapter::raiseD1LowerD6D7(b.s, *b.io);
    adapter::pulseAutofeedThenD6(b.s, *b.io);
    fenk::display::redrawPlot(b.s, *b.io);
  }
  b.io->screen.setScreenPages(0, 0);
}

// All in one run: a pass of update mode (less the run's start and exit, measured with a
// run of no passes), its lower bound, and redrawPlot alone on the same state.
void BM_UpdateModeOverhead(benchmark::State& state) {
  Bench b;
  const int passes = static_cast<int>(state.range(0));
  double loop_s = 0, bound_s = 0, redraw_s = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.updateRun(passes);
    const auto t1 = Clock::now();
    b.updateRun(0);
    const auto t2 = Clock::now();
    passBound(b, passes);
    const auto t3 = Clock::now();
    b.io->screen.setScreenPages(1, 0);
    for (int i = 0; i < passes; ++i) fenk::display::redrawPlot(b.s, *b.io);
    b.io->screen.setScreenPages(0, 0);
    const auto t4 = Clock::now();
    loop_s += seconds((t1 - t0) - (t2 - t1));
    bound_s += seconds(t3 - t2);
    redraw_s += seconds(t4 - t3);
  }
  const double n = static_cast<double>(state.iterations()) * passes;
  const double pass = loop_s / n, bound = bound_s / n, redraw = redraw_s / n;
  state.counters["acquisitions_per_s"] = 1.0 / pass;
  state.counters["pass_us"] = pass * 1e6;
  state.counters["bound_us"] = bound * 1e6;
  state.counters["redraw_us"] = redraw * 1e6;
  state.counters["overhead_pct"] = 100.0 * (pass - bound) / bound;
}
BENCHMARK(BM_UpdateModeOverhead)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A pass of update mode against its lower bound: at most 20 % more. Beside redrawPlot
  // alone it is only shown: the pass's port sequence and busy-waits take a fixed time,
  // which outweighs the redraw more the faster the redraw is.
  const std::string run = "BM_UpdateModeOverhead/1000";
  if (const auto pct = reporter.counter(run, "overhead_pct"))
    bench::printRatio("updatePass/passBound", 1.0 + *pct / 100.0, 1.2);
  const auto pass = reporter.counter(run, "pass_us"), redraw = reporter.counter(run, "redraw_us");
  if (pass && redraw && *redraw > 0)
    std::printf("updatePass/redrawPlot %.3f (%.2f us against %.2f us)\n", *pass / *redraw, *pass,
                *redraw);
  return 0;
}
