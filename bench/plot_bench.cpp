// Cost of a plot redraw: the dual-trace envelope of a 65 × 500-sample window against
// its lower bound (the same reads and stores by the plainest loops, below), and beside
// clearing one 640 × 350 page with memset, as is the dual-trace polyline of a
// 500-sample window. Three signals: a sine (channel 1) and a triangle (channel 2)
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
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

// The lower bound of a redraw: the same stores and reads done by the plainest loops
// that give the same pixels, with no screen model around them. The cleared plot with
// its graticule is copied in row by row (as redrawPlot stores it); then for each trace
// the samples of each column's group are read for their least and greatest, and the
// column's pixels stored: the join from the previous column to the least, then up to
// the greatest, each as the one or two vertical runs (or, for a join in one row, the
// two pixels) that the line rule gives for neighbouring columns. The page it leaves
// is checked against redrawPlot's, pixel for pixel.
class RedrawBound {
 public:
  RedrawBound(int windowStart, int windowSamples, Signal signal) {
    Bench b;
    setSignal(b, signal);
    b.s.windowStart = static_cast<std::int16_t>(windowStart);
    b.s.windowSamples = static_cast<std::int16_t>(windowSamples);
    ch1_ = b.s.ch1Samples;
    ch2_ = b.s.ch2Samples;
    colour1_ = static_cast<std::uint8_t>(b.s.colours.keyColour);
    colour2_ = static_cast<std::uint8_t>(b.s.colours.accentColour);
    first_ = std::max(windowStart, 1);
    group_ = windowSamples / 500;
    columns_ = (windowSamples - group_) / group_ + 1;
    platform::Screen& screen = b.io->screen;
    const std::uint8_t* page = screen.model().pageData(0);
    screen.fillBox(display::kPlotLeft, display::kPlotTop, display::kPlotRight, display::kPlotBottom,
                   0);
    display::drawGraticule(b.s, *b.io);
    for (int y = display::kPlotTop; y <= display::kPlotBottom; ++y)
      grid_.insert(grid_.end(), page + y * platform::kScreenWidth + display::kPlotLeft,
                   page + y * platform::kScreenWidth + display::kPlotRight + 1);
    display::redrawPlot(b.s, *b.io);
    expected_.assign(page, page + platform::kPagePixels);
    page_.assign(platform::kPagePixels, 0);
  }

  void draw() {
    std::uint8_t* page = page_.data();
    const std::uint8_t* grid = grid_.data();
    for (int y = display::kPlotTop; y <= display::kPlotBottom; ++y, grid += 500)
      std::memcpy(page + y * platform::kScreenWidth + display::kPlotLeft, grid, 500);
    trace(page, ch1_.data(), colour1_);
    trace(page, ch2_.data(), colour2_);
    benchmark::ClobberMemory();
  }
  bool samePixels() const { return page_ == expected_; }

 private:
  static constexpr int kWidth = platform::kScreenWidth;

  // The line from (x0, y0) to (x1, y1), x1 = x0 or x0 + 1.
  static void join(std::uint8_t* page, int x0, int y0, int x1, int y1, std::uint8_t c) {
    const int dy = y1 < y0 ? y0 - y1 : y1 - y0;
    const int step = y1 < y0 ? -kWidth : kWidth;
    int at = y0 * kWidth + x0;
    if (dy < x1 - x0) {
      page[at] = page[at + 1] = c;
      return;
    }
    const int split = x1 == x0 ? dy : std::max(0, (dy - 1) / 4);
    for (int i = 0; i <= split; ++i, at += step) page[at] = c;
    at += 1;
    for (int i = split + 1; i <= dy; ++i, at += step) page[at] = c;
  }

  void trace(std::uint8_t* page, const std::int16_t* p, std::uint8_t c) const {
    int y = 256 - p[first_];
    page[y * kWidth + 1] = c;
    int x = 0;
    for (int column = 0, i = first_; column < columns_; ++column, i += group_) {
      std::int16_t lo = p[i], hi = p[i];
      for (int j = i + 1; j <= i + group_; ++j) {
        lo = std::min(lo, p[j]);
        hi = std::max(hi, p[j]);
      }
      join(page, std::max(x, 1), y, column + 1, 256 - lo, c);
      join(page, column + 1, 256 - lo, column + 1, 256 - hi, c);
      y = 256 - hi;
      x = column + 1;
    }
  }

  state::SampleBuffer ch1_, ch2_;
  std::uint8_t colour1_ = 0, colour2_ = 0;
  int first_ = 1, group_ = 1, columns_ = 0;
  std::vector<std::uint8_t> grid_, expected_, page_;
};

void bound(benchmark::State& state, int windowStart, int windowSamples, Signal signal) {
  RedrawBound b(windowStart, windowSamples, signal);
  for (auto _ : state) b.draw();
  if (!b.samePixels()) state.SkipWithError("the bound's pixels differ from redrawPlot's");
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

// A redraw and its lower bound in turns, twenty of each at a time (which goes first
// alternates): the median of the turns' ratios, so that both see the machine in the
// same state.
void redrawAgainstBound(benchmark::State& state, int windowStart, int windowSamples,
                        Signal signal) {
  Bench b;
  setSignal(b, signal);
  b.s.windowStart = static_cast<std::int16_t>(windowStart);
  b.s.windowSamples = static_cast<std::int16_t>(windowSamples);
  RedrawBound lower(windowStart, windowSamples, signal);
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (auto _ : state) {
    const bool boundFirst = ratios.size() % 2 == 0;
    Clock::duration redrawTime{}, boundTime{};
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      if ((turn == 0) == boundFirst) {
        for (int i = 0; i < 20; ++i) lower.draw();
        boundTime = Clock::now() - t0;
      } else {
        for (int i = 0; i < 20; ++i) {
          display::redrawPlot(b.s, *b.io);
          benchmark::ClobberMemory();
        }
        redrawTime = Clock::now() - t0;
      }
    }
    ratios.push_back(std::chrono::duration<double>(redrawTime).count() /
                     std::chrono::duration<double>(boundTime).count());
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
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
void envelopeAgainstBound(benchmark::State& st) {
  redrawAgainstBound(st, kWideStart, 65 * 500, Signal::wave);
}
void envelopeFlatAgainstBound(benchmark::State& st) {
  redrawAgainstBound(st, kWideStart, 65 * 500, Signal::flat);
}
void envelopeBound(benchmark::State& st) {
  bound(st, kWideStart, 65 * 500, Signal::wave);
}
void envelopeFlatBound(benchmark::State& st) {
  bound(st, kWideStart, 65 * 500, Signal::flat);
}

[[maybe_unused]] const auto* const baseline = bench::registerPageMemset();
BENCHMARK(redrawDualEnvelope);
BENCHMARK(redrawDualJoined);
BENCHMARK(redrawDualEnvelopeFlat);
BENCHMARK(redrawDualJoinedFlat);
BENCHMARK(redrawDualEnvelopeFullHeight);
BENCHMARK(envelopeBound);
BENCHMARK(envelopeFlatBound);
BENCHMARK(envelopeAgainstBound)->Iterations(500);
BENCHMARK(envelopeFlatAgainstBound)->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Each envelope redraw against its lower bound, in turns: at most 30 % more. The times
  // of the separate runs, against each other and against a page memset, are shown for
  // comparison (the full-height signal is the worst case).
  const auto turns = [&](const char* name, const char* run) {
    if (const auto r = reporter.counter(run, "ratio_median")) bench::printRatio(name, *r, 1.3);
  };
  turns("redrawDualEnvelope/envelopeBound", "envelopeAgainstBound/iterations:500");
  turns("redrawDualEnvelopeFlat/envelopeFlatBound", "envelopeFlatAgainstBound/iterations:500");
  bench::printTimeRatios(reporter, {{"redrawDualEnvelope", "envelopeBound", {}},
                                    {"redrawDualEnvelopeFlat", "envelopeFlatBound", {}},
                                    {"redrawDualEnvelope", "pageMemset", {}},
                                    {"envelopeBound", "pageMemset", {}},
                                    {"redrawDualEnvelopeFlat", "pageMemset", {}},
                                    {"envelopeFlatBound", "pageMemset", {}},
                                    {"redrawDualJoined", "pageMemset", {}},
                                    {"redrawDualJoinedFlat", "pageMemset", {}},
                                    {"redrawDualEnvelopeFullHeight", "pageMemset", {}}});
  return 0;
}
