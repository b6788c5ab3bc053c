// SPDX-License-Identifier: GPL-3.0-or-later
// The file commands as a user meets them, in a scratch folder: saving a 32K waveform
// pair (S, with its crash-safe commit and its flushes to disk), loading it back (L)
// and exporting it as 32 767 lines (E). Each must end well under one frame of the
// display (16 ms), so that none of them is felt as a pause; each is reported as its
// time over that frame, with at most half a frame as its target.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench_platform.h"
#include "bench_report.h"
#include "files/ascii_export.h"
#include "files/waveform_files.h"
#include "platform/input/key_script.h"
#include "platform/platform.h"
#include "state/scope_state.h"

namespace {

using namespace fenk;

// One frame of the display, the unit of every figure here.
constexpr double kFrame_ns = 16e6;

struct Bench : bench::BenchRig {
  Bench() {
    io->trap.install([](int n) {
      std::cerr << "file failure " << n << " during the benchmark\n";
      std::exit(1);
    });
    for (int k = 0; k < state::kSampleCells; ++k)
      s.ch1Samples[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k * 7) & 255);
  }
  // Keys typed at the program's waits (the polls between samples see none).
  void type(const std::string& keys) {
    std::vector<platform::ScriptStep> steps;
    for (char c : keys) {
      platform::ScriptStep step;
      step.key = std::string(1, c);
      steps.push_back(step);
    }
    io->keys.setScript(std::move(steps));
  }
};

void savePair(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.type("BENCH\rbench\rk");
    files::saveWaveform(b.s, *b.io);
  }
}
BENCHMARK(savePair)->Unit(benchmark::kMicrosecond);

void loadPair(benchmark::State& state) {
  Bench b;
  b.type("BENCH\rbench\rk");
  files::saveWaveform(b.s, *b.io);
  for (auto _ : state) {
    b.type("BENCH\rk");
    files::loadWaveform(b.s, *b.io);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(loadPair)->Unit(benchmark::kMicrosecond);

void exportLines(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.type("BENCH\rk");
    files::exportAscii(b.s, *b.io);
  }
}
BENCHMARK(exportLines)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A scratch folder beside the others in /tmp (or FENK_BENCH_DIR), removed at the end.
  const char* base = std::getenv("FENK_BENCH_DIR");
  std::string folder = std::string(base ? base : "/tmp") + "/fenk-files-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::current_path(folder);

  benchmark::Initialize(&argc, argv);
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* name : {"savePair", "loadPair", "exportLines"}) {
    const double time_ns = reporter.ns(name);
    if (time_ns <= 0) continue;
    std::printf("  %s / frame: %.3f (target <= 0.5)\n", name, time_ns / kFrame_ns);
    bench::printRatio(std::string(name) + "/frame", time_ns / kFrame_ns, 0.5);
  }
  benchmark::Shutdown();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return 0;
}
