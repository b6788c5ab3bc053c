// The two screen dumps into an in-memory printer, beside a memset of one screen page
// (640 × 350 bytes) measured in the same run; prints each dump's time in page memsets.
// The aim is at most 30.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "app/scope_state.h"
#include "platform/font_cp437.h"
#include "platform/headless/video_headless.h"
#include "platform/platform.h"
#include "print/escp_bitimage_dump.h"
#include "print/pcl_raster_dump.h"

#include "bench_platform.h"

namespace {

using namespace fenk;

// A headless platform whose page 0 holds a busy picture: traces, grid and text-like noise.
struct Bench {
  Bench() {
    io = bench::makeBenchPlatform(s);
    auto& model = io->screen.model();
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        model.plot(x, y, (x * 31 + y * 17 + (x ^ y)) % 7 == 0 ? (x + y) & 15 : 0);
  }
  app::ScopeState s;
  std::unique_ptr<platform::Platform> io;
};

void pageMemset(benchmark::State& state) {
  std::vector<unsigned char> page(platform::kPagePixels);
  int value = 0;
  for (auto _ : state) {
    std::memset(page.data(), ++value & 0xFF, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}

void laserJetDump(benchmark::State& state) {
  Bench b;
  print::MemoryOutput out(b.io->trap);
  out.bytes.reserve(60000);
  for (auto _ : state) {
    out.bytes.clear();
    print::printLaserJet(b.s, *b.io, out, 75, "LPT1", app::kTrue);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  if (out.bytes.size() != 58248) state.SkipWithError("wrong job length");
}

void epsonDump(benchmark::State& state) {
  Bench b;
  print::MemoryOutput out(b.io->trap);
  out.bytes.reserve(50000);
  for (auto _ : state) {
    out.bytes.clear();
    print::printEpson(b.s, *b.io, out, "LPT1");
    benchmark::DoNotOptimize(out.bytes.data());
  }
  if (out.bytes.size() != 48017) state.SkipWithError("wrong job length");
}

BENCHMARK(pageMemset);
BENCHMARK(laserJetDump)->Unit(benchmark::kMicrosecond);
BENCHMARK(epsonDump)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        ns[run.run_name.function_name] =
            run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond   ? 1e3
                                         : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                    : 1.0);
  }
  std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto page = reporter.ns.find("pageMemset");
  if (page == reporter.ns.end() || page->second <= 0) return 0;
  for (const char* dump : {"laserJetDump", "epsonDump"}) {
    const auto it = reporter.ns.find(dump);
    if (it == reporter.ns.end()) continue;
    std::cout << dump << ": " << it->second / page->second << " page memsets (aim: at most 30)\n";
    std::cout << "RATIO " << dump << "/pageMemset " << it->second / page->second << " <= 30\n";
  }
  return 0;
}
