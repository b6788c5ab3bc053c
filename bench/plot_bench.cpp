// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of a plot redraw beside clearing one 640 × 350 page with memset in the same
// run: the dual-trace envelope of a 65 × 500-sample window and the dual-trace lines
// of a 500-sample window. Three signals: a sine (channel 1) and a triangle (channel 2)
// of about a dozen periods across the wide window; flat buffers, which is what this
// edition's acquisitions leave; and a signal whose every column spans the full
// height, the worst case for the pixels drawn. Heap allocations made inside the timed
// redraws are counted; a redraw makes none.
// This file replaces the global operator new and delete with malloc and free to count
// allocations; gcc then mistakes every matching new/delete pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "bench_platform.h"
#include "bench_report.h"
#include "display/plot_frame.h"
#include "platform/platform.h"
#include "state/scope_state.h"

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

struct Bench : bench::BenchRig {
  Bench() {
    s.dualTrace = state::kTrue;
    for (int j = 0; j < state::kSampleCells; ++j) {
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
    for (int j = 0; j < state::kSampleCells; ++j) {
      s.ch1Samples[j] = static_cast<std::int16_t>((j * 37) % 256);
      s.ch2Samples[j] = static_cast<std::int16_t>((j * 91 + 7) % 256);
    }
  }
};

enum class Signal { wave, flat, fullHeight };

void setSignal(Bench& b, Signal signal) {
  if (signal == Signal::flat) b.flat();
  if (signal == Signal::fullHeight) b.fullHeight();
}

void redraw(benchmark::State& state, int windowStart, int windowSamples, Signal signal) {
  Bench b;
  setSignal(b, signal);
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
[[maybe_unused]] const auto* const baseline = bench::registerPageMemset();
BENCHMARK(redrawDualEnvelope);
BENCHMARK(redrawDualJoined);
BENCHMARK(redrawDualEnvelopeFlat);
BENCHMARK(redrawDualJoinedFlat);
BENCHMARK(redrawDualEnvelopeFullHeight);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Every redraw, the worst case too, a small part of a display frame: a frame's 16 ms
  // hold some ten thousand page memsets.
  bench::printTimeRatios(reporter, {{"redrawDualEnvelope", "pageMemset", 200},
                                    {"redrawDualEnvelopeFlat", "pageMemset", 200},
                                    {"redrawDualJoined", "pageMemset", 200},
                                    {"redrawDualJoinedFlat", "pageMemset", 200},
                                    {"redrawDualEnvelopeFullHeight", "pageMemset", 2000}});
  double allocations = 0;
  for (const char* name : {"redrawDualEnvelope", "redrawDualJoined", "redrawDualEnvelopeFlat",
                           "redrawDualJoinedFlat", "redrawDualEnvelopeFullHeight"})
    allocations = std::max(allocations, reporter.counter(name, "allocs/redraw").value_or(0));
  bench::printRatio("allocationsPerRedraw", allocations, 0);
  return 0;
}
