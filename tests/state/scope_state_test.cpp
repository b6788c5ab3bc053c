// SPDX-License-Identifier: GPL-3.0-or-later
// The start values put back: the members a run takes from the configuration file or
// starts afresh return to a fresh state's values, and every other member stays.
#include "state/scope_state.h"

#include <gtest/gtest.h>

#include <array>

namespace fenk::state {
namespace {

// A state whose every member differs from a fresh one's.
ScopeState changedState() {
  // Fills a state with known values, runs one reset function on it, and compares the members it
  // resets with an untouched fresh state and the members it leaves with the values set here. Both
  // tests start from changedState, so a value altered here must also be altered in the numbers
  // they expect, such as 633 and 634 for the ports or 632 for the base.
  ScopeState s;
  s.ch1Samples[7] = 9;
  s.ch2Samples[8] = 10;
  s.activeChannel = 2;
  s.portBase = 632;
  s.portStatus = 633;
  s.portControl = 634;
  s.errorFlag = kTrue;
  s.ch1Settings = {5, Fixed4::fromRaw(50), 4095, kTrue};
  s.ch2Settings = {10, Fixed4::fromRaw(100), 8191, kTrue};
  s.current = {20, Fixed4::fromRaw(200), 16383, kTrue};
  s.graticuleOn = kFalse;
  s.dualTrace = kTrue;
  s.windowSamples = 1000;
  s.hostTrigger = kTrue;
  s.colours.normalColour = s.colours.keyColour = s.colours.accentColour = s.colours.alertColour =
      s.colours.labelColour = s.colours.gridColour = s.colours.frameColour = 1;
  s.windowStart = 11;
  s.hostClockSeconds = 12;
  s.savedDataPort = 13;
  s.savedControlPort = 14;
  s.lastError = 15;
  return s;
}

TEST(ScopeState, StartValuesReturnOnlyTheMembersARunStartsWith) {
  const ScopeState fresh;
  // applyStartValues overwrites s, so a second changed state is kept aside to show what the other
  // members held.
  const ScopeState changed = changedState();
  ScopeState s = changedState();
  applyStartValues(s);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // The members listed must share one type, or std::array cannot deduce its own.
  EXPECT_EQ((std::array{s.portBase, s.activeChannel, s.windowSamples, s.graticuleOn, s.hostTrigger,
                        s.hostClockSeconds}),
            (std::array{fresh.portBase, fresh.activeChannel, fresh.windowSamples, fresh.graticuleOn,
                        fresh.hostTrigger, fresh.hostClockSeconds}));
  EXPECT_EQ(s.current, fresh.current);

  // Everything else is as it was.
  EXPECT_EQ(s.ch1Samples, changed.ch1Samples);
  EXPECT_EQ(s.ch2Samples, changed.ch2Samples);
  EXPECT_EQ(s.ch1Settings, changed.ch1Settings);
  EXPECT_EQ(s.ch2Settings, changed.ch2Settings);
  EXPECT_EQ((std::array{s.portStatus, s.portControl, s.errorFlag, s.dualTrace,
                        s.colours.normalColour, s.colours.frameColour, s.windowStart,
                        s.savedDataPort, s.savedControlPort, s.lastError}),
            (std::array<std::int16_t, 10>{633, 634, kTrue, kTrue, 1, 1, 11, 13, 14, 15}));
}

TEST(ScopeState, ColourSchemeIsTheFreshStatesColours) {
  const ScopeState fresh;
  ScopeState s = changedState();
  // Each colour is 1 before this call and none of the expected numbers is 1, so a colour left
  // unset would show.
  applyColourScheme(s);
  EXPECT_EQ((std::array{s.colours.normalColour, s.colours.keyColour, s.colours.accentColour,
                        s.colours.alertColour, s.colours.labelColour, s.colours.gridColour,
                        s.colours.frameColour}),
            (std::array<std::int16_t, 7>{7, 15, 14, 12, 10, 2, 3}));
  EXPECT_EQ(s.colours, fresh.colours);
  EXPECT_EQ(s.portBase, 632);
  EXPECT_EQ(s.current, changedState().current);
}

}  // namespace
}  // namespace fenk::state
