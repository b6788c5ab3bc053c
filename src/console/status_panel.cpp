// SPDX-License-Identifier: GPL-3.0-or-later
// The status panel's values and the time labels, on both pages.
#include "console/status_panel.h"

#include <string>

#include "platform/ports/adapter_lines.h"
#include "state/number_text.h"

namespace fenk::console {

namespace {

// Full scale "##" then "V" from column 77, volts per division "##.#" then "V" from 75.
void drawChannelRange(platform::Screen& scr, int fullScaleRow, std::int16_t fullScaleVolts) {
  scr.moveCursor(fullScaleRow, 77);
  scr.printFormatted("##", fullScaleVolts);
  scr.printText("V");
  scr.moveCursor(fullScaleRow + 2, 75);
  // A tenth of the full scale, in single precision as the panel always showed it.
  scr.printFormatted("##.#", static_cast<double>(static_cast<float>(fullScaleVolts) / 10.0f));
  scr.printText("V");
}

// The time text right-aligned to column 79 after clearing the columns 71 … 79.
void drawTimeRow(platform::Screen& scr, int row, const std::string& text) {
  scr.moveCursor(row, 71);
  scr.printText("         ");
  scr.moveCursor(row, 80 - static_cast<int>(text.size()));
  scr.printText(text);
}

}  // namespace

void drawStatusPanel(state::ScopeState& s, platform::Platform& io) {
  auto& scr = io.screen;
  const bool ch1Active = s.activeChannel == 1;
  for (int page = 0; page <= 1; ++page) {
    scr.setScreenPages(page, 0);
    scr.setTextColour(s.colours.keyColour);
    scr.moveCursor(7, 71);
    scr.printText(ch1Active ? "ACTIVE" : "      ");
    scr.moveCursor(13, 71);
    scr.printText(ch1Active ? "      " : "ACTIVE");
    drawChannelRange(scr, 8, s.ch1Settings.fullScaleVolts);
    drawChannelRange(scr, 14, s.ch2Settings.fullScaleVolts);
    scr.moveCursor(21, 74);
    scr.printText(s.dualTrace ? "  Dual" : "Single");
    scr.moveCursor(25, 76);
    scr.printFormatted("##", s.current.bufferLast / 1000);
    scr.printText("KB");
    scr.moveCursor(27, 75);
    scr.printText(s.current.stopMode ? " STOP" : "START");
    scr.moveCursor(29, 76);
    scr.printText(s.hostTrigger ? "HOST" : "FENK");
    if (const char* port = platform::parallelPortName(s.portBase)) {
      scr.moveCursor(31, 76);
      scr.printText(port);
    }
    scr.moveCursor(33, 75);
    scr.printFormatted("##", s.hostClockSeconds);
    scr.printText("sec");
  }
  scr.setScreenPages(0, 0);
}

void drawTimeLabels(state::ScopeState& s, platform::Platform& io) {
  auto& scr = io.screen;
  // The window spans ten divisions: a division is windowSamples / 10 samples.
  const state::Fixed4 perDivision = state::Fixed4::fromInt(s.windowSamples / 10);
  const std::string texts[] = {
      state::timeText(s.ch1Settings.timePerSample),
      state::timeText(perDivision * s.ch1Settings.timePerSample),
      state::timeText(s.ch2Settings.timePerSample),
      state::timeText(perDivision * s.ch2Settings.timePerSample),
      state::timeText(state::Fixed4::fromInt(s.windowStart) * s.current.timePerSample),
  };
  constexpr int kRows[] = {9, 11, 15, 17, 19};
  for (int page = 0; page <= 1; ++page) {
    scr.setScreenPages(page, 0);
    scr.setTextColour(s.colours.keyColour);
    for (int i = 0; i < 5; ++i) drawTimeRow(scr, kRows[i], texts[i]);
    scr.moveCursor(23, 75);
    scr.printFormatted("#####", s.windowSamples);
  }
  scr.setScreenPages(0, 0);
}

}  // namespace fenk::console
