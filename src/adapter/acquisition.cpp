// The acquisition sequences built from the line operations.
#include "adapter/acquisition.h"

#include <algorithm>

#include "adapter/port_lines.h"
#include "console/message_line.h"
#include "console/status_panel.h"
#include "display/plot_frame.h"
#include "platform/key_codes.h"
#include "state/number_text.h"

namespace fenk::adapter {

namespace {

constexpr int kMessageRow = 43;

// The cycle start: D1 up, D6 and D7 down, then the AUTOFEED and D6 pulses.
void startCycle(state::ScopeState& s, platform::Platform& io) {
  raiseD1LowerD6D7(s, io);
  pulseAutofeedThenD6(s, io);
}

// What the adapter's acquisition of the buffer takes: bufferLast + 1 samples at the
// time per sample (a Fixed4 of milliseconds, that is tenths of a microsecond).
std::int64_t acquisitionTime_us(const state::ScopeState& s) {
  const std::int64_t tenths = std::max<std::int64_t>(s.current.timePerSample.raw(), 0);
  return (std::int64_t{s.current.bufferLast} + 1) * tenths / 10;
}

void waitForAnyKey(platform::Platform& io) {
  io.keys.waitKey();
}

// The two activity marks left of the centred message, "\" on page 0 and "/" on
// page 1, so that every page flip swaps the mark seen.
void drawActivityMarks(state::ScopeState& s, platform::Platform& io) {
  auto& scr = io.screen;
  scr.setTextColour(s.normalColour);
  scr.moveCursor(kMessageRow, 1);
  scr.printText("\\");
  scr.setScreenPages(1, 0);
  scr.setTextColour(s.normalColour);
  scr.moveCursor(kMessageRow, 1);
  scr.printText("/");
  scr.setScreenPages(0, 0);
}

}  // namespace

void retrieveSamples(state::ScopeState& s, platform::Platform& io, int count) {
  lowerD1RaiseD7(s, io);
  if (!s.current.stopMode) pulseAutofeedThenD6(s, io);
  // Where the sample bytes would be read; this edition only counts through them.
  busyWait(count + 1);
}

void retrieveData(state::ScopeState& s, platform::Platform& io) {
  console::showMessage(s, io, "Retrieving data...");
  retrieveSamples(s, io, s.current.bufferLast);
  console::showMessage(s, io, "");
  display::redrawPlot(s, io);
}

void runAcquisition(state::ScopeState& s, platform::Platform& io, bool oneShot) {
  const bool stopMode = s.current.stopMode != 0;
  if (stopMode && s.current.bufferLast != state::bufferSizeTable.back()) {
    io.speaker.beep();
    console::showMessage(s, io,
                         "Stop mode will only work with a 32KB buffer size. Select 'B' to change.");
    waitForAnyKey(io);
    console::showMessage(s, io, "");
    return;
  }
  state::clearActiveSamples(s);
  // In STOP mode the window shows the end of the buffer.
  s.windowStart = stopMode ? static_cast<std::int16_t>(s.current.bufferLast - s.windowSamples) : 0;
  display::drawWindowBar(s, io);
  console::showMessageBothPages(s, io, "Press ESC to finish updating.");

  io.ports.setAcquisitionTime_us(acquisitionTime_us(s));
  startCycle(s, io);
  if (s.hostTrigger) pulseD3ThenD5(s, io);
  if (stopMode) pulseD3ThenD5(s, io);

  int drawPage = 1;
  int shownPage = 0;
  drawActivityMarks(s, io);

  // The status line is polled without pause for a moment; an adapter that does not
  // answer within it is polled once a millisecond, so that waiting costs no CPU.
  constexpr std::int64_t kSpinFor_ms = 2;
  std::int64_t waitingSince = io.clock.monotonic_ms();
  for (;;) {
    if (io.keys.readKey() == platform::kKeyEsc) break;
    if (!readStatusLine(s, io)) {
      if (io.clock.monotonic_ms() - waitingSince >= kSpinFor_ms) io.keys.pause_ms(1);
      continue;
    }
    retrieveSamples(s, io, stopMode ? s.current.bufferLast : s.windowSamples + 1);
    if (oneShot) break;
    startCycle(s, io);
    if (stopMode || s.hostTrigger) pulseD3ThenD5(s, io);
    io.screen.setScreenPages(drawPage, shownPage);
    drawPage = 1 - drawPage;
    shownPage = 1 - shownPage;
    // On the page just made the drawing page, which is not shown.
    display::redrawPlot(s, io);
    waitingSince = io.clock.monotonic_ms();
  }

  io.screen.setScreenPages(0, 0);
  if (!stopMode) {
    pulseAutofeedThenD6(s, io);
    retrieveData(s, io);
  } else {
    console::showMessage(s, io, "");
    display::redrawPlot(s, io);
  }
  pulseAutofeedThenD6(s, io);
  setIdleLines(s, io);
}

void runDataLogging(state::ScopeState& s, platform::Platform& io) {
  if (s.hostClockSeconds == 0) {
    console::showMessage(s, io,
                         "Must select a clock rate first. Select option 'C'. Press any key...");
    waitForAnyKey(io);
    console::showMessage(s, io, "");
    return;
  }
  state::clearActiveSamples(s);
  display::redrawPlot(s, io);
  s.current.timePerSample = state::Fixed4::fromInt(s.hostClockSeconds) * state::kMillisPerSecond;
  state::storeCurrentSettings(s);
  console::drawTimeLabels(s, io);

  std::int16_t count = 0;
  startCycle(s, io);
  if (s.hostTrigger) pulseD3ThenD5(s, io);
  for (;;) {
    ++count;
    console::showMessageBothPages(s, io, "Number of samples logged :" + state::numberText(count));
    pulseD2ThenWait(s, io);
    if (io.keys.readKey() == platform::kKeyEsc) break;
    if (count >= s.current.bufferLast) break;
  }
  console::showMessage(s, io, "Retrieving sampled data...");
  retrieveSamples(s, io, count);
  display::redrawPlot(s, io);
  console::showMessage(s, io, "");
}

}  // namespace fenk::adapter
