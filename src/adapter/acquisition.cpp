// SPDX-License-Identifier: GPL-3.0-or-later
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

// The cycle start: D1 up, D6 and D7 down, then the AUTOFEED and D6 pulses.
void startCycle(state::ScopeState& s, platform::Platform& io) {
  raiseD1LowerD6D7(s, io);
  pulseAutofeedThenD6(s, io);
}

// The wait on the status line, paced. The first reads after arming follow each other
// without pause (for 20 µs, or 32 reads on a clock that stands still), so that an
// adapter that answers within microseconds is seen at once. After them every empty
// read is followed by a pause until the adapter can have finished sampling the buffer
// (its acquisition time) or, once that has passed, of an eighth of the time waited so
// far; at least 100 µs and at most 10 ms. The line is thus seen within an eighth of
// the time the adapter took (within 10 ms once a wait has lasted 80 ms), an adapter
// that answers when its buffer is full costs one wake-up per 10 ms of acquisition, and
// one that never answers costs a hundred a second, whatever port is behind the reads.
// Only the number of repeated reads of an unchanged status depends on the pacing; the
// port accesses and their order do not. docs/adapter-port.md tells users the same.
class StatusWait {
 public:
  StatusWait(platform::Platform& io, std::int64_t acquisition_us)
      : io_(io), acquisition_us_(acquisition_us) {
    restart();
  }
  // The adapter was (re-)armed: the wait starts again with its spin.
  void restart() {
    since_us_ = io_.clock.monotonic_us();
    reads_ = 0;
  }
  // After a read that found the line clear.
  void afterEmptyRead() {
    ++reads_;
    const std::int64_t waited_us = io_.clock.monotonic_us() - since_us_;
    // A clock that stands still (a test's) ends the spin by the count of reads.
    if (reads_ <= kSpinReads && waited_us < kSpin_us) return;
    const std::int64_t pause_us = std::max(waited_us / 8, acquisition_us_ - waited_us);
    io_.keys.pause_us(static_cast<int>(std::clamp(pause_us, kPauseMin_us, kPauseMax_us)));
  }

 private:
  static constexpr int kSpinReads = 32;
  static constexpr std::int64_t kSpin_us = 20;
  static constexpr std::int64_t kPauseMin_us = 100;
  static constexpr std::int64_t kPauseMax_us = 10000;

  platform::Platform& io_;
  std::int64_t acquisition_us_;
  std::int64_t since_us_ = 0;
  int reads_ = 0;
};

void waitForAnyKey(platform::Platform& io) {
  io.keys.waitKey();
}

// The two activity marks left of the centred message, "\" on page 0 and "/" on
// page 1, so that every page flip swaps the mark seen.
void drawActivityMarks(state::ScopeState& s, platform::Platform& io) {
  auto& scr = io.screen;
  scr.setTextColour(s.colours.normalColour);
  scr.moveCursor(console::kMessageRow, 1);
  scr.printText("\\");
  scr.setScreenPages(1, 0);
  scr.setTextColour(s.colours.normalColour);
  scr.moveCursor(console::kMessageRow, 1);
  scr.printText("/");
  scr.setScreenPages(0, 0);
}

// The plot of `page` (0 or 1), put off until the page is used: update mode makes
// pages faster than the display shows them, and a page drawn over before anything
// reads it costs nothing. Nothing the plot is drawn from changes within the loop.
void deferPlot(state::ScopeState& s, platform::Platform& io, int page) {
  io.screen.model().deferDrawing(page, [&s, &io, page] {
    const platform::ScreenModel& model = io.screen.model();
    const int drawPage = model.drawPage(), shownPage = model.shownPage();
    io.screen.setScreenPages(page, shownPage);
    display::redrawPlot(s, io);
    io.screen.setScreenPages(drawPage, shownPage);
  });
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

  startCycle(s, io);
  if (s.hostTrigger) pulseD3ThenD5(s, io);
  if (stopMode) pulseD3ThenD5(s, io);

  int drawPage = 1;
  int shownPage = 0;
  int plotsOwed = 2;
  drawActivityMarks(s, io);

  StatusWait wait(io, state::acquisitionTime_us(s.current));
  for (;;) {
    if (io.keys.readKey() == platform::kKeyEsc) break;
    if (!readStatusLine(s, io)) {
      wait.afterEmptyRead();
      continue;
    }
    retrieveSamples(s, io, stopMode ? s.current.bufferLast : s.windowSamples + 1);
    if (oneShot) break;
    startCycle(s, io);
    if (stopMode || s.hostTrigger) pulseD3ThenD5(s, io);
    wait.restart();
    io.screen.setScreenPages(drawPage, shownPage);
    drawPage = 1 - drawPage;
    shownPage = 1 - shownPage;
    // On the page just made the drawing page, which is not shown. Nothing the plot is
    // drawn from changes within the loop, so once each page holds it a redraw would
    // leave every pixel as it is, and the flips that follow only show the two pages.
    if (plotsOwed > 0) {
      --plotsOwed;
      deferPlot(s, io, io.screen.model().drawPage());
    }
  }
  // Both pages as the loop left them, before anything the plot is drawn from changes.
  io.screen.model().drawDeferred();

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
  // The plot of a one shot is flat; the notice beside the screen says why.
  if (oneShot)
    io.showNotice(
        "this edition reads no samples from the adapter: the one shot leaves the "
        "buffer at zero");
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
