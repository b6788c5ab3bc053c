// SPDX-License-Identifier: GPL-3.0-or-later
// The two screen dumps into an in-memory printer, beside a memset of one screen page
// (640 × 350 bytes) measured in the same run; prints each dump's time in page memsets.
// The aim is at most 30.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_platform.h"
#include "bench_report.h"
#include "platform/platform.h"
#include "print/escp_bitimage_dump.h"
#include "print/pcl_raster_dump.h"
#include "state/scope_state.h"
#include "support/memory_printer.h"

namespace {

using namespace fenk;

// A headless platform whose page 0 holds a busy picture: traces, grid and text-like noise.
struct Bench : bench::BenchRig {
  Bench() {
    auto& model = io->screen.model();
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        model.plot(x, y, (x * 31 + y * 17 + (x ^ y)) % 7 == 0 ? (x + y) & 15 : 0);
  }
};

void laserJetDump(benchmark::State& state) {
  Bench b;
  test::MemoryOutput out(b.io->trap);
  out.bytes.reserve(60000);
  for (auto _ : state) {
    out.bytes.clear();
    print::printLaserJet(b.s, *b.io, out, 75, "LPT1", state::kTrue);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  if (out.bytes.size() != 58248) state.SkipWithError("wrong job length");
}

void epsonDump(benchmark::State& state) {
  Bench b;
  test::MemoryOutput out(b.io->trap);
  out.bytes.reserve(50000);
  for (auto _ : state) {
    out.bytes.clear();
    print::printEpson(b.s, *b.io, out, "LPT1");
    benchmark::DoNotOptimize(out.bytes.data());
  }
  if (out.bytes.size() != 48017) state.SkipWithError("wrong job length");
}

[[maybe_unused]] const auto* const baseline = bench::registerPageMemset();
BENCHMARK(laserJetDump)->Unit(benchmark::kMicrosecond);
BENCHMARK(epsonDump)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bench::printTimeRatios(reporter,
                         {{"laserJetDump", "pageMemset", 30}, {"epsonDump", "pageMemset", 30}});
  return 0;
}
