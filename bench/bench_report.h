// SPDX-License-Identifier: GPL-3.0-or-later
// What every benchmark program reports with: a console reporter that also keeps each
// benchmark's time per iteration (and its counters), the baseline most figures are
// measured against (a memset of one 640 × 350 page, in the same run), and the lines
// that give a figure with a target, `RATIO <name> <value> <= <target>` (or `>=`), the
// form ./bench.sh reads.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/screen_model.h"

namespace fenk::bench {

// The usual console output, and for each benchmark that ran without error its real
// time per iteration in nanoseconds (whatever its display unit) and its counters, by
// its full name ("drawLine/65535" for a run with an argument).
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations <= 0 || r.error_occurred) continue;
      times_ns[r.benchmark_name()] =
          r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
      counters[r.benchmark_name()] = r.counters;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of `name`, or 0 when it did not run.
  double ns(const std::string& name) const {
    const auto it = times_ns.find(name);
    return it == times_ns.end() ? 0.0 : it->second;
  }
  // Counter `counter` of benchmark `name`, if both are there.
  std::optional<double> counter(const std::string& name, const std::string& counter) const {
    const auto run = counters.find(name);
    if (run == counters.end()) return std::nullopt;
    const auto it = run->second.find(counter);
    if (it == run->second.end()) return std::nullopt;
    return it->second.value;
  }

  std::map<std::string, double> times_ns;
  std::map<std::string, benchmark::UserCounters> counters;
};

// The baseline: clearing one screen page's worth of bytes with memset.
inline void pageMemset(benchmark::State& state) {
  std::vector<std::uint8_t> page(platform::kPagePixels);
  int colour = 0;
  for (auto _ : state) {
    std::memset(page.data(), ++colour & 15, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}

// Registers the baseline as `name`. Called at namespace scope ahead of a program's
// BENCHMARK lines, it runs first.
inline benchmark::internal::Benchmark* registerPageMemset(const char* name = "pageMemset") {
  return benchmark::RegisterBenchmark(name, pageMemset);
}

enum class Aim { atMost, atLeast };

// One line `RATIO <name> <value> <= <target>` (`>=` for a figure that must reach it).
inline void printRatio(const std::string& name, double value, double target,
                       Aim aim = Aim::atMost) {
  std::printf("RATIO %s %.3f %s %g\n", name.c_str(), value,
              aim == Aim::atMost ? "<=" : ">=", target);
}

// A benchmark's time over another's; with no target it is only shown.
struct TimeRatio {
  std::string name;
  std::string base;
  std::optional<double> atMost;
};

// For each figure whose two benchmarks ran: a line for people (marked OVER when it
// misses its target), then the RATIO lines `<name>/<base>` of those with a target.
inline void printTimeRatios(const TimesReporter& reporter, const std::vector<TimeRatio>& ratios) {
  const auto value = [&](const TimeRatio& r) {
    const double time = reporter.ns(r.name), base = reporter.ns(r.base);
    return time > 0 && base > 0 ? std::optional<double>(time / base) : std::nullopt;
  };
  std::printf("\n");
  for (const auto& r : ratios) {
    const auto v = value(r);
    if (!v) continue;
    std::printf("  %s / %s: %.3f", r.name.c_str(), r.base.c_str(), *v);
    if (r.atMost) std::printf(" (target <= %g)%s", *r.atMost, *v <= *r.atMost ? "" : "  OVER");
    std::printf("\n");
  }
  for (const auto& r : ratios)
    if (const auto v = value(r); v && r.atMost) printRatio(r.name + "/" + r.base, *v, *r.atMost);
}

}  // namespace fenk::bench
