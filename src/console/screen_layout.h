// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed screen: the plot frame, the four panel boxes on the right with the
// banner, and the menu panel with the status labels. Everything is drawn into both
// display pages (page 1 while page 0 stays shown), so that whichever page is shown
// the fixed picture is complete.
#pragma once

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::console {

// Text colour normalColour, the 80 × 43 grid, the drawing page cleared, then the
// five outlines and the banner on both pages. Leaves accentColour as text colour
// and page 0 drawn and shown.
void drawScreenFrame(state::ScopeState& s, platform::Platform& io);
// The one-key menu (rows 35 … 41) and the status labels (column 65) on both pages.
// Depends on nothing but the colour roles. Leaves labelColour as text colour and
// page 0 drawn and shown.
void drawMenuPanel(state::ScopeState& s, platform::Platform& io);

}  // namespace fenk::console
