// The operations on the active channel's settings and samples.
#include "app/scope_state.h"

#include <cmath>

namespace fenk::app {

// Any activeChannel other than 1 counts as channel 2.
void storeCurrentSettings(ScopeState& s) {
  (s.activeChannel == 1 ? s.ch1Settings : s.ch2Settings) = s.current;
}

void loadCurrentSettings(ScopeState& s) {
  s.current = (s.activeChannel == 1 ? s.ch1Settings : s.ch2Settings);
}

void clearActiveSamples(ScopeState& s) {
  SampleBuffer& b = (s.activeChannel == 1 ? s.ch1Samples : s.ch2Samples);
  b.assign(kSampleCells, 0);
}

std::int16_t saturate16(std::int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<std::int16_t>(v);
}

std::int16_t saturate16(double v) {
  // NaN fails both range tests below, so it is caught first; converting it to an integer would be
  // undefined.
  if (std::isnan(v)) return 0;
  if (v >= INT16_MAX) return INT16_MAX;
  if (v <= INT16_MIN) return INT16_MIN;
  // In the default rounding mode halves go to even: 2.5 gives 2, 3.5 gives 4.
  return static_cast<std::int16_t>(std::nearbyint(v));
}

}  // namespace fenk::app
