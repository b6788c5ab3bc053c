// SPDX-License-Identifier: GPL-3.0-or-later
// The trace renderer: vertex columns of the joined path, the groups of the envelope,
// the order and colours of two traces, and windows that reach outside the buffer.
#include "display/trace_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace fenk::display {
namespace {

using test::TestRig;

constexpr int kKey = 15;
constexpr int kAccent = 14;

void fillPattern(state::SampleBuffer& b) {
  for (std::size_t j = 0; j < b.size(); ++j) b[j] = static_cast<std::int16_t>((j * 37 + 11) % 256);
}

// Columns x 0 … 639 of `row` on `page` that hold `colour`.
std::vector<int> columnsIn(const TestRig& rig, int page, int row, int colour) {
  std::vector<int> xs;
  for (int x = 0; x < 640; ++x)
    if (rig.pixel(page, x, row) == colour) xs.push_back(x);
  return xs;
}

std::vector<int> span(int from, int to) {
  std::vector<int> v;
  for (int x = from; x <= to; ++x) v.push_back(x);
  return v;
}

// Number of pixels in which pages 0 and 1 differ; the first few are reported.
int pageDifferences(const TestRig& rig) {
  int n = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (rig.pixel(0, x, y) != rig.pixel(1, x, y) && ++n <= 5)
        ADD_FAILURE() << "(" << x << "," << y << "): drawn " << rig.pixel(0, x, y) << ", expected "
                      << rig.pixel(1, x, y);
  return n;
}

struct Rendered {
  TestRig rig;
  Rendered(int windowStart, int windowSamples) {
    rig.s.colours.keyColour = kKey;
    rig.s.colours.accentColour = kAccent;
    rig.s.windowStart = static_cast<std::int16_t>(windowStart);
    rig.s.windowSamples = static_cast<std::int16_t>(windowSamples);
  }
  void draw(int page = 0, int channel = 1) {
    rig.io->screen.setScreenPages(page, 0);
    drawTraces(rig.s, *rig.io, static_cast<std::int16_t>(channel));
    rig.io->screen.setScreenPages(0, 0);
  }
};

// Joined windows with the step the step table gives for them, as a count of
// ten-thousandths. The expected picture, on page 1, is drawn through the vertices
// i × step handed to drawLine with their fractions.
struct JoinedCase {
  int windowSamples, windowStart;
  std::int64_t stepRaw;
};

class JoinedPath : public testing::TestWithParam<JoinedCase> {};

TEST_P(JoinedPath, PassesThroughEveryVertexAndEndsOnColumn500) {
  const JoinedCase c = GetParam();
  Rendered r(c.windowStart, c.windowSamples);
  fillPattern(r.rig.s.ch1Samples);
  r.draw();

  const auto& S = r.rig.s.ch1Samples;
  const int s = std::max(c.windowStart, 1);
  auto& screen = r.rig.io->screen;
  screen.setScreenPages(1, 0);
  screen.setPixel(1, 256 - S[s], kKey);
  for (int i = 1; i <= c.windowSamples; ++i)
    screen.drawLineFromPen(static_cast<double>(i * c.stepRaw) / 10000.0, 256 - S[s + i], kKey);
  screen.setScreenPages(0, 0);
  EXPECT_EQ(pageDifferences(r.rig), 0);

  EXPECT_EQ(r.rig.pixel(0, 500, 256 - S[s + c.windowSamples]), kKey);
  for (int y = 0; y < 350; ++y) ASSERT_EQ(r.rig.pixel(0, 501, y), 0) << "y " << y;
}

INSTANTIATE_TEST_SUITE_P(Windows, JoinedPath,
                         testing::Values(JoinedCase{500, 0, 10000}, JoinedCase{400, 0, 12500},
                                         JoinedCase{300, 17, 16667}, JoinedCase{50, 1000, 100000},
                                         JoinedCase{150, 5, 33333}, JoinedCase{450, 3, 11111},
                                         JoinedCase{350, 30000, 14286}),
                         [](const testing::TestParamInfo<JoinedCase>& p) {
                           return "window" + std::to_string(p.param.windowSamples);
                         });

TEST(JoinedPath, HalfColumnsGoToTheEvenColumn) {
  // Window 400: vertex 2 lies at 2.5 and is drawn at 2, vertex 6 at 7.5 at 8.
  Rendered r(0, 400);
  r.rig.s.ch1Samples[1 + 2] = 200;
  r.rig.s.ch1Samples[1 + 6] = 200;
  r.draw();
  EXPECT_EQ(columnsIn(r.rig, 0, 56, kKey), (std::vector<int>{2, 8}));
}

TEST(JoinedPath, Window500SharesColumn1BetweenTheFirstTwoVertices) {
  Rendered r(0, 500);
  r.rig.s.ch1Samples[1] = 10;
  r.rig.s.ch1Samples[2] = 250;
  r.rig.s.ch1Samples[501] = 255;
  r.draw();
  EXPECT_EQ(r.rig.pixel(0, 1, 246), kKey);
  EXPECT_EQ(r.rig.pixel(0, 1, 6), kKey);
  EXPECT_EQ(r.rig.pixel(0, 2, 6), 0);
  EXPECT_EQ(columnsIn(r.rig, 0, 1, kKey), (std::vector<int>{500}));
}

TEST(JoinedPath, Window50StepsTenColumnsFromThePixelAtColumn1) {
  Rendered r(0, 50);
  for (int i = 0; i <= 50; ++i)
    r.rig.s.ch1Samples[1 + i] = static_cast<std::int16_t>(i % 2 ? 255 : 0);
  r.draw();
  // Odd vertices on the top row at 10, 30, … 490; even ones on the bottom at 20, … 500.
  std::vector<int> top, bottom{1};
  for (int i = 1; i <= 50; ++i) (i % 2 ? top : bottom).push_back(10 * i);
  std::vector<int> topDrawn = columnsIn(r.rig, 0, 1, kKey),
                   bottomDrawn = columnsIn(r.rig, 0, 256, kKey);
  EXPECT_EQ(topDrawn, top);
  EXPECT_EQ(bottomDrawn, bottom);
}

// Column x of the envelope covers the samples s + f(x − 1) … s + fx.
void drawEnvelopeReference(TestRig& rig, const state::SampleBuffer& S, int s, int f, int columns) {
  auto& screen = rig.io->screen;
  screen.setScreenPages(1, 0);
  screen.setPixel(1, 256 - S[s], kKey);
  for (int x = 1; x <= columns; ++x) {
    auto first = S.begin() + s + f * (x - 1);
    auto [lo, hi] = std::minmax_element(first, first + f + 1);
    screen.drawLineFromPen(x, 256 - *lo, kKey);
    screen.drawLineFromPen(x, 256 - *hi, kKey);
  }
  screen.setScreenPages(0, 0);
}

TEST(Envelope, DrawsMinimumThenMaximumOfDecimationPlusOneSamplesPerColumn) {
  const struct {
    int windowStart, windowSamples;
  } cases[] = {{0, 1000}, {7, 2500}, {3, 4000}, {100, 4500}, {32766 - 65 * 500, 65 * 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.windowSamples));
    Rendered r(c.windowStart, c.windowSamples);
    fillPattern(r.rig.s.ch1Samples);
    r.draw();
    drawEnvelopeReference(r.rig, r.rig.s.ch1Samples, std::max(c.windowStart, 1),
                          c.windowSamples / 500, 500);
    EXPECT_EQ(pageDifferences(r.rig), 0);
    for (int y = 0; y < 350; ++y) ASSERT_EQ(r.rig.pixel(0, 501, y), 0) << "y " << y;
  }
}

TEST(Envelope, TheLastSampleOfAGroupIsAlsoTheFirstOfTheNext) {
  struct Case {
    int windowStart, windowSamples;
    std::vector<int> spikes;    // offsets from firstIndex set to 255, all else 0
    std::vector<int> topCells;  // columns reaching row 1
  };
  const Case cases[] = {
      {0, 1000, {200, 601}, {100, 101, 301}},
      {266, 65 * 500, {650, 32500}, {10, 11, 500}},
      {0, 65 * 500, {0}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.windowSamples));
    Rendered r(c.windowStart, c.windowSamples);
    const int s = std::max(c.windowStart, 1);
    for (int off : c.spikes) r.rig.s.ch1Samples[static_cast<std::size_t>(s + off)] = 255;
    r.draw();
    EXPECT_EQ(columnsIn(r.rig, 0, 1, kKey), c.topCells);
  }
}

TEST(Traces, AConstantSignalIsOneRow) {
  const struct {
    int value, windowSamples;
  } cases[] = {{0, 500}, {255, 500}, {128, 250}, {0, 1000}, {255, 32500}};
  for (const auto& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value) + " window " + std::to_string(c.windowSamples));
    Rendered r(0, c.windowSamples);
    std::fill(r.rig.s.ch1Samples.begin(), r.rig.s.ch1Samples.end(),
              static_cast<std::int16_t>(c.value));
    r.draw();
    const int row = 256 - c.value;
    EXPECT_EQ(columnsIn(r.rig, 0, row, kKey), span(1, 500));
    EXPECT_EQ(columnsIn(r.rig, 0, row - 1, kKey), std::vector<int>{});
    EXPECT_EQ(columnsIn(r.rig, 0, row + 1, kKey), std::vector<int>{});
  }
}

TEST(Traces, DualTraceDrawsChannel1FirstAndChannel2OverIt) {
  const struct {
    bool dual;
    int channel;
    int shared, ch1Only, ch2Only;  // colours expected on the rows of each part
  } cases[] = {
      {false, 1, kKey, kKey, 0},
      {false, 2, kAccent, 0, kAccent},
      {true, 1, kAccent, kKey, kAccent},
      {true, 2, kAccent, kKey, kAccent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dual ? "dual" : "single") + " channel " + std::to_string(c.channel));
    for (int window : {500, 1000}) {
      Rendered r(0, window);
      r.rig.s.dualTrace = c.dual ? state::kTrue : state::kFalse;
      auto& ch1 = r.rig.s.ch1Samples;
      auto& ch2 = r.rig.s.ch2Samples;
      std::fill(ch1.begin(), ch1.end(), 200);
      std::fill(ch2.begin(), ch2.end(), 20);
      std::fill(ch1.begin(), ch1.begin() + window / 2, 100);
      std::fill(ch2.begin(), ch2.begin() + window / 2, 100);
      r.draw(0, c.channel);
      EXPECT_EQ(r.rig.pixel(0, 100, 156), c.shared);
      EXPECT_EQ(r.rig.pixel(0, 400, 56), c.ch1Only);
      EXPECT_EQ(r.rig.pixel(0, 400, 236), c.ch2Only);
    }
  }
}

TEST(Traces, DrawOnTheDrawingPageAndLeaveThePagesAlone) {
  TestRig rig;
  rig.io->screen.setScreenPages(1, 0);
  drawTraces(rig.s, *rig.io);
  EXPECT_EQ(rig.io->screen.model().drawPage(), 1);
  EXPECT_EQ(rig.io->screen.model().shownPage(), 0);
  EXPECT_EQ(rig.pixel(1, 250, 256), rig.s.colours.keyColour);
  EXPECT_EQ(rig.pixel(0, 250, 256), 0);
}

// Window values that only a hand-made state holds: sample 0 and the cells past 32766
// are never read, and what the window covers inside the buffer is drawn as usual.
TEST(Traces, StartsBeforeSample1DrawLikeStart1) {
  for (int start : {0, -5, -32768}) {
    SCOPED_TRACE("windowStart " + std::to_string(start));
    Rendered r(start, 500);
    fillPattern(r.rig.s.ch1Samples);
    r.rig.s.ch1Samples[0] = 255;
    r.draw(0);
    r.rig.s.windowStart = 1;
    r.draw(1);
    EXPECT_EQ(pageDifferences(r.rig), 0);
  }
}

TEST(Traces, WindowsPastTheBufferEndReadNoCellBeyond32766) {
  const struct {
    int windowStart, windowSamples;
    std::vector<int> topCells;  // columns on row 1, where the marker in cell 32766 is drawn
  } cases[] = {
      {32716, 500, span(50, 500)},  // joined: vertex 50 reads the last cell
      {32767, 450, span(1, 500)},   // every read is past the end
      {32766 - 999, 1000, {500}},   // envelope that just fits
      {32500, 1000,
       span(133, 500)},  // envelope: column 133 reaches the last cell, later ones run past it
      {32767, 32767, span(1, 504)},  // 504 columns, every one on the marker
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("windowStart " + std::to_string(c.windowStart) + " windowSamples " +
                 std::to_string(c.windowSamples));
    Rendered r(c.windowStart, c.windowSamples);
    r.rig.s.ch1Samples[32766] = 255;
    r.rig.s.ch1Samples.shrink_to_fit();
    r.draw();
    EXPECT_EQ(columnsIn(r.rig, 0, 1, kKey), c.topCells);
  }
}

TEST(Traces, EmptyOrNegativeWindowsDrawOnlyTheFirstPixel) {
  for (int samples : {0, -1, -500, -32768}) {
    SCOPED_TRACE("windowSamples " + std::to_string(samples));
    Rendered r(0, samples);
    r.rig.s.ch1Samples[1] = 100;
    r.draw();
    int set = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) set += r.rig.pixel(0, x, y) != 0;
    EXPECT_EQ(set, 1);
    EXPECT_EQ(r.rig.pixel(0, 1, 156), kKey);
  }
}

}  // namespace
}  // namespace fenk::display
