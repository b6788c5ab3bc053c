// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the screen's operations, each measured beside a memset of one 640 × 350
// page in the same run: a full page read pixel by pixel and by plane bytes, line
// pixels (the trace renderer and the graticule) and an 80-character row of text (the
// message line, which every key that shows a message redraws). The ratios are printed
// at the end; the text row has a target. The printer dumps read whole pixel rows and
// are measured by print_bench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench_report.h"
#include "platform/headless/sound_silent.h"
#include "platform/headless/video_headless.h"
#include "platform/screen/fonts.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"
#include "platform/trap.h"

namespace {

using namespace fenk::platform;

struct Rig {
  Trap trap;
  std::unique_ptr<VideoBackend> video = makeHeadlessVideo();
  SilentSound silent;
  Speaker speaker{silent};
  std::ostringstream out;
  Screen screen{trap, *video, speaker, installedFont(), out};
  Rig() {
    screen.openGraphics();
    screen.setTextGrid(43);
    // A busy picture, so that reads see every colour.
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        screen.model().pageData(0)[y * kScreenWidth + x] = (x ^ y) & 15;
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

// 1000 segments with end points spread over the screen, as a trace redraw draws.
struct Segment {
  int x1, y1, x2, y2;
};
const std::vector<Segment>& segments() {
  static const std::vector<Segment> s = [] {
    std::vector<Segment> v;
    unsigned seed = 12345;
    auto next = [&](int range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < 1000; ++i) v.push_back({next(640), next(350), next(640), next(350)});
    return v;
  }();
  return s;
}
long segmentPixels() {
  long n = 0;
  for (const auto& s : segments()) n += std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)) + 1;
  return n;
}

void readPixelPage(benchmark::State& state) {
  const Screen& scr = rig().screen;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) sum += static_cast<unsigned>(scr.readPixel(x, y));
    benchmark::DoNotOptimize(sum);
  }
}

void readPlaneBytePage(benchmark::State& state) {
  const Screen& scr = rig().screen;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int plane = 0; plane < 4; ++plane)
      for (int offset = 0; offset < kPagePixels / 8; ++offset)
        sum += scr.readPlaneByte(plane, offset);
    benchmark::DoNotOptimize(sum);
  }
}

void drawLineSegments(benchmark::State& state) {
  Screen& scr = rig().screen;
  scr.setScreenPages(1, 0);
  const auto style = static_cast<std::uint16_t>(state.range(0));
  int colour = 0;
  for (auto _ : state) {
    colour = (colour + 1) & 15;
    for (const auto& s : segments()) scr.drawLine(s.x1, s.y1, s.x2, s.y2, colour, style);
    benchmark::ClobberMemory();
  }
  scr.setScreenPages(0, 0);
}

void printTextRow(benchmark::State& state) {
  Screen& scr = rig().screen;
  const std::string row =
      "Enter filename to load : ABCDEFGH  0123456789 abcdefghijklmnopqrstuvwxyz ......";
  for (auto _ : state) {
    scr.moveCursor(43, 1);
    scr.printText(row);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenk::bench::registerPageMemset("memsetPage")->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("readPixelPage", readPixelPage)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("readPlaneBytePage", readPlaneBytePage)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("drawLine1000Segments", drawLineSegments)
      ->Arg(0xFFFF)
      ->Arg(0xAAAA)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("printTextRow80", printTextRow)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  fenk::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto get = [&](const std::string& name) { return reporter.ns(name); };
  const double page = get("memsetPage");
  if (page <= 0) return 0;
  const double pixels = static_cast<double>(kPagePixels);
  const double lines = static_cast<double>(segmentPixels());
  const double solid = get("drawLine1000Segments/65535"),
               dotted = get("drawLine1000Segments/43690");
  std::printf("\nmemset of one page: %.0f ns\n", page);
  std::printf("readPixel: %.2f ns per call; ratio readPixel page / memset page: %.2f\n",
              get("readPixelPage") / pixels, get("readPixelPage") / page);
  std::printf("readPlaneByte: %.2f ns per call; ratio 4 planes of a page / memset page: %.2f\n",
              get("readPlaneBytePage") / (pixels / 2), get("readPlaneBytePage") / page);
  std::printf(
      "drawLine solid: %.2f ns per pixel; ratio a page of line pixels / memset page: %.2f\n",
      solid / lines, solid / lines * pixels / page);
  std::printf(
      "drawLine 0xAAAA: %.2f ns per pixel; ratio a page of line pixels / memset page: %.2f\n",
      dotted / lines, dotted / lines * pixels / page);
  std::printf("drawLine: a redraw of 1000 segments (%.0f pixels) / memset page: %.2f\n", lines,
              solid / page);
  std::printf("ratio printText of an 80-character row / memset page: %.3f (target <= 2)\n",
              get("printTextRow80") / page);
  fenk::bench::printRatio("printTextRow80/memsetPage", get("printTextRow80") / page, 2);
  return 0;
}
