// The traces: a polyline through the window's samples, or for windows wider than the
// plot a min/max envelope with one pixel column per group of samples, for one channel
// or both. A sample v is drawn at row 256 − v. Drawing goes to the drawing page; the
// page settings are left alone. Nothing is allocated, and no cell outside 0 … 32766 of
// a sample buffer is read, whatever the window values hold.
#pragma once

#include <cstdint>

#include "app/fixed4.h"
#include "app/scope_state.h"
#include "platform/platform.h"

namespace fenk::display {

// Draws channel 1 (keyColour) when `channel` is 1 or dualTrace is set, then channel 2
// (accentColour) over it when `channel` is 2 or dualTrace is set.
void drawTraces(app::ScopeState& s, platform::Platform& io, std::int16_t channel);
// The same for activeChannel.
void drawTraces(app::ScopeState& s, platform::Platform& io);

// How a window is laid across the plot's 500 columns.
struct TraceLayout {
  int firstIndex;     // windowStart, at least 1: sample 0 is never drawn
  int decimation;     // samples per column; 1 joins every sample
  app::Fixed4 xStep;  // columns between two joined samples
};
TraceLayout traceLayout(const app::ScopeState& s);

// The column of joined vertex i: i × xStep, to the nearest column, a half to the even one.
int joinedColumn(int i, app::Fixed4 xStep);

}  // namespace fenk::display
