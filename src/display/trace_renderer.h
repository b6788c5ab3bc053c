// SPDX-License-Identifier: GPL-3.0-or-later
// The traces: lines joining the window's samples, or for windows wider than the
// plot a min/max envelope with one pixel column per group of samples, for one channel
// or both. A sample v is drawn at row kPlotBottom − v (plot_geometry.h). Drawing goes to the
// drawing page; the page settings are left alone. Nothing is allocated, and no cell outside 0 …
// 32766 of a sample buffer is read, whatever the window values hold.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::display {

// Draws channel 1 (keyColour) when `channel` is 1 or dualTrace is set, then channel 2
// (accentColour) over it when `channel` is 2 or dualTrace is set.
void drawTraces(state::ScopeState& s, platform::Platform& io, std::int16_t channel);
// The same for activeChannel.
void drawTraces(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::display
