// SPDX-License-Identifier: GPL-3.0-or-later
// The trace renderer. Two paths share one set-up: windows below kPlotColumns samples
// (and up to twice that, less one) join every sample with a line; wider ones draw per column a line
// to the group's minimum and on to its maximum, the group being `decimation` + 1 samples of which
// the last is also the first of the next group. Either way windowSamples + 1 samples from
// firstIndex on are read.
#include "display/trace_renderer.h"

#include <algorithm>

#include "display/plot_geometry.h"

namespace fenk::display {

namespace {

// How a window is laid across the plot's columns.
struct TraceLayout {
  int firstIndex;       // windowStart, at least 1: sample 0 is never drawn
  int decimation;       // samples per column; 1 joins every sample
  state::Fixed4 xStep;  // columns between two joined samples
};

// The readable part of a buffer: cells 0 … last.
struct Cells {
  const std::int16_t* data;
  int last;

  // Cell i, with i pinned into 0 … last: a window that reaches past the buffer (only
  // a hand-made state can hold one) reads its end cell again instead of beyond it.
  int at(int i) const { return data[std::clamp(i, 0, last)]; }

  // The least and greatest of cells from … to, from ≤ to. Pinning each index gives
  // the same as reading the pinned range, which holds the end cells a pin repeats.
  void range(int from, int to, int& lo, int& hi) const {
    const int first = std::clamp(from, 0, last), end = std::clamp(to, 0, last);
    std::int16_t least = data[first], greatest = data[first];
    for (int j = first + 1; j <= end; ++j) {
      least = std::min(least, data[j]);
      greatest = std::max(greatest, data[j]);
    }
    lo = least;
    hi = greatest;
  }
};

TraceLayout traceLayout(const state::ScopeState& s) {
  TraceLayout layout{s.windowStart >= 1 ? s.windowStart : 1, 1, state::Fixed4::fromInt(1)};
  if (s.windowSamples < kPlotColumns) {
    // A window of no samples joins nothing; its step is never used.
    if (s.windowSamples > 0)
      layout.xStep = state::Fixed4::fromDouble(double{kPlotColumns} / s.windowSamples);
  } else {
    layout.decimation = s.windowSamples / kPlotColumns;
  }
  return layout;
}

// The column of joined vertex i: i × xStep, to the nearest column, a half to the even one.
int joinedColumn(int i, state::Fixed4 xStep) {
  // The product of an integer and a Fixed4 needs no rounding: its count is i × N.
  // xStep is at most kPlotColumns and i below twice that here, so the count fits with
  // room to spare.
  const std::int64_t raw = static_cast<std::int64_t>(i) * xStep.raw();
  std::int64_t whole = raw / state::Fixed4::kScale;
  std::int64_t rest = raw % state::Fixed4::kScale;
  if (rest < 0) {
    rest += state::Fixed4::kScale;
    --whole;
  }
  const std::int64_t half = state::Fixed4::kScale / 2;
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  return static_cast<int>(std::clamp<std::int64_t>(whole, -1000000, 1000000));
}

void drawJoined(platform::Screen& screen, const Cells& cells, const TraceLayout& layout,
                int samples, int colour) {
  const int s = layout.firstIndex;
  screen.setPixel(kPlotLeft, kPlotBottom - cells.at(s), colour);
  for (int i = 1; i <= samples; ++i)
    screen.drawLineFromPen(joinedColumn(i, layout.xStep), kPlotBottom - cells.at(s + i), colour);
}

void drawEnvelope(platform::Screen& screen, const Cells& cells, const TraceLayout& layout,
                  int samples, int colour) {
  const int s = layout.firstIndex;
  const int f = layout.decimation;
  screen.setPixel(kPlotLeft, kPlotBottom - cells.at(s), colour);
  int x = kPlotLeft;
  // Going first to the minimum and then to the maximum gives the same pixels as
  // tracking both in one pass: a sample above the maximum cannot lie below the minimum.
  for (int i = s; i <= s + samples - f; i += f) {
    int lo = 0, hi = 0;
    cells.range(i, i + f, lo, hi);
    screen.drawLineFromPen(x, kPlotBottom - lo, colour);
    screen.drawLineFromPen(x, kPlotBottom - hi, colour);
    ++x;
  }
}

void drawChannel(platform::Screen& screen, const state::SampleBuffer& buffer,
                 const TraceLayout& layout, int samples, int colour) {
  const int size = static_cast<int>(std::min<std::size_t>(buffer.size(), state::kSampleCells));
  if (size == 0) return;
  const Cells cells{buffer.data(), size - 1};
  if (layout.decimation == 1)
    drawJoined(screen, cells, layout, samples, colour);
  else
    drawEnvelope(screen, cells, layout, samples, colour);
}

}  // namespace

void drawTraces(state::ScopeState& s, platform::Platform& io, std::int16_t channel) {
  const TraceLayout layout = traceLayout(s);
  const bool dual = s.dualTrace != 0;
  if (channel == 1 || dual)
    drawChannel(io.screen, s.ch1Samples, layout, s.windowSamples, s.colours.keyColour);
  if (channel == 2 || dual)
    drawChannel(io.screen, s.ch2Samples, layout, s.windowSamples, s.colours.accentColour);
}

void drawTraces(state::ScopeState& s, platform::Platform& io) {
  drawTraces(s, io, s.activeChannel);
}

}  // namespace fenk::display
