// Cost of a plot redraw, measured against clearing one 640 × 350 page with memset:
// the dual-trace envelope of a 65 × 500-sample window and the dual-trace polyline of
// a 500-sample window. Three signals: a sine (channel 1) and a triangle (channel 2)
// of about a dozen periods across the wide window; flat buffers, which is what this
// edition's acquisitions leave; and a signal whose every column spans the full
// height, the worst case for the pixels drawn. Heap allocations made inside the timed
// redraws are counted and reported.
// This file replaces the global operator new and delete with malloc and free to count
// allocations; gcc then mistakes every matching new/delete pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/scope_state.h"
#include "display/plot_frame.h"
#include "platform/font_cp437.h"
#include "platform/headless/video_headless.h"
#include "platform/platform.h"

#include "bench_platform.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace fenk;

struct Bench {
  app::ScopeState s;
  std::unique_ptr<platform::Platform> io;

  Bench() {
    io = bench::makeBenchPlatform(s);
    s.dualTrace = app::kTrue;
    for (int j = 0; j < app::kSampleCells; ++j) {
      s.ch1Samples[j] =
          static_cast<std::int16_t>(std::lround(128 + 100 * std::sin(j * 2 * M_PI / 3000.0)));
      const int t = j % 2000;
      s.ch2Samples[j] = static_cast<std::int16_t>(30 + (t < 1000 ? t : 2000 - t) / 5);
    }
  }
  void flat() {
    std::fill(s.ch1Samples.begin(), s.ch1Samples.end(), 0);
    std::fill(s.ch2Samples.begin(), s.ch2Samples.end(), 0);
  }
  void fullHeight() {
    for (int j = 0; j < app::kSampleCells; ++j) {
      s.ch1Samples[j] = static_cast<std::int16_t>((j * 37) % 256);
      s.ch2Samples[j] = static_cast<std::int16_t>((j * 91 + 7) % 256);
    }
  }
};

enum class Signal { wave, flat, fullHeight };

void pageMemset(benchmark::State& state) {
  std::vector<unsigned char> page(640 * 350);
  int v = 0;
  for (auto _ : state) {
    std::memset(page.data(), v++ & 15, page.size());
    benchmark::ClobberMemory();
  }
}

void redraw(benchmark::State& state, int windowStart, int windowSamples, Signal signal) {
  Bench b;
  if (signal == Signal::flat) b.flat();
  if (signal == Signal::fullHeight) b.fullHeight();
  b.s.windowStart = static_cast<std::int16_t>(windowStart);
  b.s.windowSamples = static_cast<std::int16_t>(windowSamples);
  const long before = allocations.load();
  for (auto _ : state) {
    display::redrawPlot(b.s, *b.io);
    benchmark::ClobberMemory();
  }
  state.counters["allocs/redraw"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

constexpr int kWideStart = 32766 - 65 * 500;

void redrawDualEnvelope(benchmark::State& st) {
  redraw(st, kWideStart, 65 * 500, Signal::wave);
}
void redrawDualJoined(benchmark::State& st) {
  redraw(st, 1000, 500, Signal::wave);
}
void redrawDualEnvelopeFlat(benchmark::State& st) {
  redraw(st, kWideStart, 65 * 500, Signal::flat);
}
void redrawDualJoinedFlat(benchmark::State& st) {
  redraw(st, 1000, 500, Signal::flat);
}
void redrawDualEnvelopeFullHeight(benchmark::State& st) {
  redraw(st, kWideStart, 65 * 500, Signal::fullHeight);
}

BENCHMARK(pageMemset);
BENCHMARK(redrawDualEnvelope);
BENCHMARK(redrawDualJoined);
BENCHMARK(redrawDualEnvelopeFlat);
BENCHMARK(redrawDualJoinedFlat);
BENCHMARK(redrawDualEnvelopeFullHeight);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  auto memsetTime = t.find("pageMemset");
  if (memsetTime == t.end() || memsetTime->second <= 0) return 0;
  std::printf("\nIn page memsets (one memset = %.2f us):\n", memsetTime->second / 1000.0);
  const struct {
    const char* name;
    const char* target;
  } rows[] = {{"redrawDualEnvelope", "target <= 15"},
              {"redrawDualJoined", ""},
              {"redrawDualEnvelopeFlat", "target <= 15"},
              {"redrawDualJoinedFlat", ""},
              {"redrawDualEnvelopeFullHeight", "worst case"}};
  for (const auto& row : rows) {
    auto it = t.find(row.name);
    if (it != t.end())
      std::printf("  %-30s %8.2f  %s\n", row.name, it->second / memsetTime->second, row.target);
  }
  for (const char* name : {"redrawDualEnvelope", "redrawDualEnvelopeFlat"}) {
    auto it = t.find(name);
    if (it != t.end())
      std::printf("RATIO %s/pageMemset %.3f <= 15\n", name, it->second / memsetTime->second);
  }
  return 0;
}
