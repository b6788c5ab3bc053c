// SPDX-License-Identifier: GPL-3.0-or-later
// The plot area, its graticule and the window-position bar, checked pixel by pixel.
#include "display/plot_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_platform.h"

namespace fenk::display {
namespace {

using test::TestRig;

// The graticule as its check column states it: which pixels of the plot a division
// line sets. Everything else in and around the plot stays as it was.
bool onGraticule(int x, int y) {
  const bool inPlot = x >= 1 && x <= 500 && y >= 1 && y <= 256;
  if (!inPlot) return false;
  const bool vertical = x % 50 == 0 && x != 500;
  const bool horizontal =
      y == 26 || y == 51 || y == 77 || y == 102 || y == 153 || y == 179 || y == 204 || y == 230;
  if (x == 250 && (y % 4 == 3 || y % 4 == 0)) return true;
  if (vertical && x != 250 && y % 2 == 1) return true;
  if (y == 128 && (x % 4 == 1 || x % 4 == 2)) return true;
  if (horizontal && x % 2 == 0) return true;
  return false;
}

TEST(Graticule, SetsExactlyTheDottedDivisionPixels) {
  TestRig rig;
  rig.s.colours.gridColour = 2;
  drawGraticule(rig.s, *rig.io);
  int wrong = 0;
  for (int y = 0; y <= 258; ++y)
    for (int x = 0; x <= 502; ++x) {
      const int expected = onGraticule(x, y) ? 2 : 0;
      if (rig.pixel(0, x, y) != expected && ++wrong <= 5)
        ADD_FAILURE() << "(" << x << "," << y << ") is " << rig.pixel(0, x, y) << ", expected "
                      << expected;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Graticule, CentreLinesUseTheCoarserPattern) {
  TestRig rig;
  rig.s.colours.gridColour = 2;
  drawGraticule(rig.s, *rig.io);
  // x 250: y 3, 4 set, 1, 2, 5 not; y 128: x 1, 2 set, 3, 4 not; a plain line sets odd y.
  const struct {
    int x, y, colour;
  } cases[] = {{250, 1, 0}, {250, 2, 0}, {250, 3, 2},  {250, 4, 2}, {250, 5, 0},   {250, 256, 2},
               {1, 128, 2}, {2, 128, 2}, {3, 128, 0},  {4, 128, 0}, {498, 128, 2}, {500, 128, 0},
               {50, 1, 2},  {50, 2, 0},  {50, 256, 0}, {2, 26, 2},  {1, 26, 0},    {500, 26, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")");
    EXPECT_EQ(rig.pixel(0, c.x, c.y), c.colour);
  }
}

TEST(RedrawPlot, EveryRedrawShowsTheGraticuleInTheGridColourOfTheMoment) {
  // Redraws keep the drawn graticule and copy it in; a change of colour, the graticule
  // switched off and on, or a plot drawn over must all still show exactly the pattern.
  TestRig rig;
  rig.s.ch1Samples.assign(state::kSampleCells, 300);  // the trace runs above the plot
  const struct {
    int gridColour;
    bool on;
    bool scribble;
  } steps[] = {{2, true, false},  {2, true, true}, {7, true, false},
               {7, false, false}, {2, true, true}, {2, true, false}};
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << "grid " << st.gridColour << (st.on ? " on" : " off"));
    rig.s.colours.gridColour = static_cast<std::int16_t>(st.gridColour);
    rig.s.graticuleOn = st.on ? state::kTrue : state::kFalse;
    if (st.scribble) rig.screen().fillBox(1, 1, 500, 256, 13);
    redrawPlot(rig.s, *rig.io);
    int wrong = 0;
    for (int y = 1; y <= 256; ++y)
      for (int x = 1; x <= 500; ++x)
        wrong += rig.pixel(0, x, y) != (st.on && onGraticule(x, y) ? st.gridColour : 0);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(RedrawPlot, ClearsThePlotOnTheDrawingPageOnlyAndKeepsTheFrame) {
  TestRig rig;
  rig.s.graticuleOn = state::kFalse;
  rig.s.colours.keyColour = 15;
  for (int page = 0; page < 2; ++page) {
    rig.io->screen.setScreenPages(page, 0);
    rig.io->screen.fillBox(0, 0, 501, 257, 9);
  }
  rig.io->screen.setScreenPages(1, 0);
  rig.s.ch1Samples[300] = 255;  // column 299 reaches the top row
  redrawPlot(rig.s, *rig.io);

  EXPECT_EQ(rig.io->screen.model().drawPage(), 1);
  EXPECT_EQ(rig.io->screen.model().shownPage(), 0);
  const struct {
    int x, y, colour;
  } page1[] = {{0, 0, 9},     {501, 257, 9},  {0, 128, 9},  {501, 1, 9},   {250, 0, 9},
               {250, 257, 9}, {1, 1, 0},      {500, 1, 0},  {250, 128, 0}, {500, 255, 0},
               {1, 256, 15},  {500, 256, 15}, {299, 1, 15}, {298, 1, 0},   {300, 1, 0}};
  for (const auto& c : page1) {
    SCOPED_TRACE("(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")");
    EXPECT_EQ(rig.pixel(1, c.x, c.y), c.colour);
  }
  EXPECT_EQ(rig.pixel(0, 250, 128), 9);
  EXPECT_EQ(rig.pixel(0, 1, 256), 9);
}

TEST(RedrawPlot, DrawsTheGraticuleWhenOnAndTracesOfTheActiveChannelOverIt) {
  TestRig rig;
  rig.s.graticuleOn = 1;  // any non-zero value counts
  rig.s.activeChannel = 2;
  rig.s.colours.gridColour = 2;
  rig.s.colours.keyColour = 15;
  rig.s.colours.accentColour = 14;
  for (auto& v : rig.s.ch1Samples) v = 100;
  for (auto& v : rig.s.ch2Samples) v = 128;  // on the centre line
  redrawPlot(rig.s, *rig.io);
  EXPECT_EQ(rig.pixel(0, 50, 1), 2);
  EXPECT_EQ(rig.pixel(0, 50, 2), 0);
  EXPECT_EQ(rig.pixel(0, 1, 128), 14);
  EXPECT_EQ(rig.pixel(0, 3, 128), 14);
  EXPECT_EQ(rig.pixel(0, 50, 156), 0);  // channel 1 is not drawn
  EXPECT_EQ(rig.pixel(0, 51, 156), 0);
}

struct BarCase {
  const char* name;
  int windowStart, windowSamples, bufferLast;
  int first, last;  // columns of the bar; first > last for none
};

const BarCase kBarCases[] = {
    {"start values", 0, 500, 32766, 2, 8},
    {"window 50 at the start: length 1 reaches back to column 1", 0, 50, 32766, 1, 2},
    {"4K buffer", 0, 500, 4095, 2, 61},
    {"500 at the end of 4K: length clipped to 59", 4095 - 500, 500, 4095, 441, 498},
    {"50 at the end of 32K: start clipped to 500, length 0", 32766 - 50, 50, 32766, 498, 500},
    {"4000 of 4K at 95: length clipped to 486", 95, 4000, 4095, 14, 498},
    {"halves to even: start 2.5 + 2 gives 4, length 2.5 gives 2", 50, 50, 10000, 4, 4},
    // Hand-made states: the bar never leaves the strip, the arithmetic stays defined.
    {"buffer index 0", 0, 500, 0, 1, 498},
    {"window far before the buffer", -32768, 500, 4095, 1, 0},
    {"negative buffer index", 100, 500, -1, 1, 0},
    {"huge negative window", 0, -32768, 4095, 1, 2},
};

class WindowBar : public testing::TestWithParam<BarCase> {};

TEST_P(WindowBar, CoversItsColumnsOnBothPages) {
  const BarCase& c = GetParam();
  TestRig rig;
  rig.s.colours.alertColour = 12;
  rig.s.colours.keyColour = 15;
  // A wide bar from before, to be cleared.
  rig.s.windowSamples = 32766;
  drawWindowBar(rig.s, *rig.io);
  rig.io->screen.setScreenPages(1, 1);

  rig.s.windowStart = static_cast<std::int16_t>(c.windowStart);
  rig.s.windowSamples = static_cast<std::int16_t>(c.windowSamples);
  rig.s.current.bufferLast = static_cast<std::int16_t>(c.bufferLast);
  drawWindowBar(rig.s, *rig.io);

  EXPECT_EQ(rig.io->screen.model().drawPage(), 0);
  EXPECT_EQ(rig.io->screen.model().shownPage(), 0);
  for (int page = 0; page < 2; ++page)
    for (int x = 0; x <= 502; ++x) {
      SCOPED_TRACE("page " + std::to_string(page) + " x " + std::to_string(x));
      const bool outline = x == 0 || x == 501;
      const bool bar = x >= c.first && x <= c.last;
      const int inner = outline ? 12 : x == 502 ? 0 : bar ? 15 : 0;
      ASSERT_EQ(rig.pixel(page, x, 262), inner);
      ASSERT_EQ(rig.pixel(page, x, 268), inner);
      ASSERT_EQ(rig.pixel(page, x, 260), x <= 501 ? 12 : 0);
      ASSERT_EQ(rig.pixel(page, x, 270), x <= 501 ? 12 : 0);
      ASSERT_EQ(rig.pixel(page, x, 259), 0);
      ASSERT_EQ(rig.pixel(page, x, 271), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowBar, testing::ValuesIn(kBarCases),
                         [](const testing::TestParamInfo<BarCase>& p) {
                           return "case" + std::to_string(p.index);
                         });

}  // namespace
}  // namespace fenk::display
