// The trace renderer. Two paths share one set-up: windows below 500 samples (and up
// to 999) join every sample with a line; wider ones draw per column a line to the
// group's minimum and on to its maximum, the group being `decimation` + 1 samples of
// which the last is also the first of the next group. Either way windowSamples + 1
// samples from firstIndex on are read.
#include "display/trace_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace fenk::display {

namespace {

constexpr int kBottomRow = 256;  // row of sample value 0

// How a window is laid across the plot's 500 columns.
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

  // The least and greatest of cells from … to, from ≤ to.
  void range(int from, int to, int& lo, int& hi) const {
    if (from >= 0 && to <= last) {
      scan(data + from, to - from + 1, lo, hi);
      return;
    }
    lo = hi = at(from);
    for (int j = from; j <= to; ++j) {
      lo = std::min(lo, at(j));
      hi = std::max(hi, at(j));
    }
  }

  // The least and greatest of the n ≥ 1 cells from p on, eight at a time: a wide
  // window reads every one of its up to 32767 samples on each redraw. The last eight
  // are loaded once more, overlapping, instead of being taken one by one.
  static void scan(const std::int16_t* p, int n, int& lo, int& hi) {
    using Lanes = std::int16_t __attribute__((vector_size(16)));
    constexpr int kLanes = 8;
    if (n < kLanes) {
      std::int16_t l = p[0], h = p[0];
      for (int i = 1; i < n; ++i) {
        l = std::min(l, p[i]);
        h = std::max(h, p[i]);
      }
      lo = l;
      hi = h;
      return;
    }
    Lanes vl;
    std::memcpy(&vl, p + n - kLanes, sizeof vl);
    Lanes vh = vl;
    for (int i = 0; i + kLanes <= n; i += kLanes) {
      Lanes v;
      std::memcpy(&v, p + i, sizeof v);
      vl = v < vl ? v : vl;
      vh = v > vh ? v : vh;
    }
    // Fold the lanes in halves: 8 → 4 → 2 → 1.
    Lanes sl = __builtin_shufflevector(vl, vl, 4, 5, 6, 7, 0, 1, 2, 3);
    Lanes sh = __builtin_shufflevector(vh, vh, 4, 5, 6, 7, 0, 1, 2, 3);
    vl = sl < vl ? sl : vl;
    vh = sh > vh ? sh : vh;
    sl = __builtin_shufflevector(vl, vl, 2, 3, 0, 1, 2, 3, 0, 1);
    sh = __builtin_shufflevector(vh, vh, 2, 3, 0, 1, 2, 3, 0, 1);
    vl = sl < vl ? sl : vl;
    vh = sh > vh ? sh : vh;
    sl = __builtin_shufflevector(vl, vl, 1, 0, 1, 0, 1, 0, 1, 0);
    sh = __builtin_shufflevector(vh, vh, 1, 0, 1, 0, 1, 0, 1, 0);
    vl = sl < vl ? sl : vl;
    vh = sh > vh ? sh : vh;
    lo = vl[0];
    hi = vh[0];
  }
};

TraceLayout traceLayout(const state::ScopeState& s) {
  TraceLayout layout{s.windowStart >= 1 ? s.windowStart : 1, 1, state::Fixed4::fromInt(1)};
  if (s.windowSamples < 500) {
    // A window of no samples joins nothing; its step is never used.
    if (s.windowSamples > 0) layout.xStep = state::Fixed4::fromDouble(500.0 / s.windowSamples);
  } else {
    layout.decimation = s.windowSamples / 500;
  }
  return layout;
}

// The column of joined vertex i: i × xStep, to the nearest column, a half to the even one.
int joinedColumn(int i, state::Fixed4 xStep) {
  // The product of an integer and a Fixed4 needs no rounding: its count is i × N.
  // xStep is at most 500 and i below 1000 here, so the count fits with room to spare.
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

// The points of a trace's polyline, handed to the screen a few hundred at a time.
class Polyline {
 public:
  Polyline(platform::Screen& screen, int colour) : screen_(screen), colour_(colour) {}
  ~Polyline() { flush(); }
  void lineTo(int x, int y) {
    if (count_ == points_.size()) flush();
    points_[count_++] = {x, y};
  }

 private:
  void flush() {
    screen_.solidLinesFromPen(std::span(points_.data(), count_), colour_);
    count_ = 0;
  }
  platform::Screen& screen_;
  int colour_;
  std::array<platform::Screen::Point, 256> points_;
  std::size_t count_ = 0;
};

void drawJoined(platform::Screen& screen, const Cells& cells, const TraceLayout& layout,
                int samples, int colour) {
  const int s = layout.firstIndex;
  screen.setPixel(1, kBottomRow - cells.at(s), colour);
  Polyline line(screen, colour);
  for (int i = 1; i <= samples; ++i)
    line.lineTo(joinedColumn(i, layout.xStep), kBottomRow - cells.at(s + i));
}

void drawEnvelope(platform::Screen& screen, const Cells& cells, const TraceLayout& layout,
                  int samples, int colour) {
  const int s = layout.firstIndex;
  const int f = layout.decimation;
  screen.setPixel(1, kBottomRow - cells.at(s), colour);
  Polyline line(screen, colour);
  int x = 1;
  // Going first to the minimum and then to the maximum gives the same pixels as
  // tracking both in one pass: a sample above the maximum cannot lie below the minimum.
  for (int i = s; i <= s + samples - f; i += f) {
    int lo = 0, hi = 0;
    cells.range(i, i + f, lo, hi);
    line.lineTo(x, kBottomRow - lo);
    // A group of equal samples ends at its point already: the line up to the maximum
    // would set that one pixel again.
    if (hi != lo) line.lineTo(x, kBottomRow - hi);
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
