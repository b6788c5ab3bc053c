// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop. Once per key it drives the adapter's lines to idle, clamps the
// window, stores the working settings, redraws the window bar and the time labels when
// a command asked for it, and reads the next key; after the commands that cover the
// panels, it first redraws the menu panel, the message line and the status panel.
//
// Window arithmetic: the window members are 16-bit. Sums and differences are formed
// in int and saturated to the 16-bit range when stored, so that values read from
// files or many presses of a scroll key pin at −32768 or 32767 (and the clamps then
// bring them back) instead of wrapping round.
#include "app/command_loop.h"

#include <string>

#include "adapter/acquisition.h"
#include "adapter/port_lines.h"
#include "console/file_listing.h"
#include "console/message_line.h"
#include "console/screen_layout.h"
#include "console/status_panel.h"
#include "display/plot_frame.h"
#include "display/plot_geometry.h"
#include "files/ascii_export.h"
#include "files/waveform_files.h"
#include "platform/key_codes.h"
#include "platform/ports/adapter_lines.h"
#include "print/print_dialog.h"
#include "state/number_text.h"

namespace fenk::app {

namespace {

// A window narrower than the plot's columns widens and narrows by this step, and none
// is narrower; a wider one changes by the plot's columns.
constexpr int kNarrowStep = 50;

// What the loop does after a command: read the next key, redraw the panels first, or
// end.
enum class Next { ReadKey, RedrawPanels, Quit };

struct Loop {
  state::ScopeState& s;
  platform::Platform& io;
  bool redrawPending = false;
};

void toggle(state::Flag& f) {
  f = f ? state::kFalse : state::kTrue;
}

// Waits for a key without spinning; the keyboard answers ESC once a quit is requested.
std::string waitForKey(platform::Platform& io) {
  std::string key;
  do key = io.keys.waitKey();
  while (key.empty());
  return key;
}

// The entry that follows the first one equal to `value` in the walk's direction; the
// last entry stays; a value equal to no entry becomes the last entry.
template <typename T, std::size_t N>
T walkUp(const std::array<T, N>& table, T value) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == value) return table[i + 1 < N ? i + 1 : i];
  return table[N - 1];
}
template <typename T, std::size_t N>
T walkDown(const std::array<T, N>& table, T value) {
  for (std::size_t i = N; i-- > 0;)
    if (table[i] == value) return table[i > 0 ? i - 1 : 0];
  return table[0];
}

void moveStart(Loop& loop, int by) {
  loop.s.windowStart = state::saturate16(std::int64_t{loop.s.windowStart} + by);
  loop.redrawPending = true;
}

void widenWindow(Loop& loop) {
  state::ScopeState& s = loop.s;
  if (s.windowSamples < display::kPlotColumns) {
    s.windowSamples = state::saturate16(std::int64_t{s.windowSamples} + kNarrowStep);
    loop.redrawPending = true;
  } else if (int{s.current.bufferLast} - display::kPlotColumns > s.windowSamples) {
    s.windowSamples = state::saturate16(std::int64_t{s.windowSamples} + display::kPlotColumns);
    loop.redrawPending = true;
  }
}

void narrowWindow(Loop& loop) {
  state::ScopeState& s = loop.s;
  if (s.windowSamples > display::kPlotColumns) {
    s.windowSamples = static_cast<std::int16_t>(s.windowSamples - display::kPlotColumns);
    loop.redrawPending = true;
  } else if (s.windowSamples > kNarrowStep) {
    s.windowSamples = static_cast<std::int16_t>(s.windowSamples - kNarrowStep);
    loop.redrawPending = true;
  }
}

// Single ch1 → single ch2 → dual ch1 → dual ch2 → single ch1; any other active
// channel number leaves the trace state as it is.
void stepTraceState(state::ScopeState& s) {
  if (s.activeChannel == 1) {
    s.activeChannel = 2;
  } else if (s.activeChannel == 2) {
    s.activeChannel = 1;
    toggle(s.dualTrace);
  }
}

void bufferSizeDialog(Loop& loop) {
  state::ScopeState& s = loop.s;
  console::showMessage(s, loop.io,
                       "Select buffer size : (1)-4K  (2)-8K  (3)-16K  (4)-32K   ESC-Exit");
  const std::string key = waitForKey(loop.io);
  console::showMessage(s, loop.io, "");
  if (key == platform::kKeyEsc) return;
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '4')
    s.current.bufferLast = state::bufferSizeTable[static_cast<std::size_t>(key[0] - '1')];
  state::clearActiveSamples(s);
  state::storeCurrentSettings(s);
  s.windowSamples = display::kPlotColumns;
  // The old dialog redrew the plot with the window as it stood, which after a narrow
  // window at the end of a large buffer reached past the buffer's last cell. The
  // window is clamped against the new size before the plot is drawn.
  clampWindow(s);
  display::redrawPlot(s, loop.io);
  console::drawStatusPanel(s, loop.io);
  loop.redrawPending = true;
}

void stepPortAddress(state::ScopeState& s) {
  s.portBase = platform::nextParallelPort(s.portBase);
  adapter::addressPortRegisters(s);
}

void hostClockDialog(Loop& loop) {
  loop.s.hostClockSeconds = state::typedNumberToInt16(
      console::askLine(loop.s, loop.io, "Enter a value for the HOST clock (1-99 seconds) : ", 2));
}

void stopModeWarning(Loop& loop) {
  if (!loop.s.current.stopMode) return;
  loop.io.speaker.beep();
  console::showMessage(loop.s, loop.io,
                       "WARNING-Data may not be valid when retrieving in STOP mode. "
                       "Press any key...");
  waitForKey(loop.io);
  console::showMessage(loop.s, loop.io, "");
}

void fileList(Loop& loop) {
  auto& scr = loop.io.screen;
  scr.setTextViewport(35, 43);
  scr.setTextColour(loop.s.colours.labelColour);
  scr.clearTextViewport();
  console::printFileListing(loop.io, "*.WAV");
  scr.printText("Press any key...");
  waitForKey(loop.io);
  scr.clearTextViewport();
  scr.resetTextViewport();
  scr.setTextColour(loop.s.colours.normalColour);
}

// The commands of the key table below.
void redraw(Loop& loop) {
  display::redrawPlot(loop.s, loop.io);
}

void nextTraceState(Loop& loop) {
  stepTraceState(loop.s);
  state::loadCurrentSettings(loop.s);
  console::drawStatusPanel(loop.s, loop.io);
  display::redrawPlot(loop.s, loop.io);
}

void toggleGraticule(Loop& loop) {
  toggle(loop.s.graticuleOn);
  display::redrawPlot(loop.s, loop.io);
}

// The setting changes that show in the status panel.
void nextPortAddress(Loop& loop) {
  stepPortAddress(loop.s);
  console::drawStatusPanel(loop.s, loop.io);
}

void setHostClock(Loop& loop) {
  hostClockDialog(loop);
  console::drawStatusPanel(loop.s, loop.io);
}

void toggleTrigger(Loop& loop) {
  toggle(loop.s.hostTrigger);
  console::drawStatusPanel(loop.s, loop.io);
}

void toggleStopMode(Loop& loop) {
  toggle(loop.s.current.stopMode);
  console::drawStatusPanel(loop.s, loop.io);
}

void retrieve(Loop& loop) {
  stopModeWarning(loop);
  adapter::retrieveData(loop.s, loop.io);
}

void oneShot(Loop& loop) {
  loop.s.windowStart = 0;
  adapter::runAcquisition(loop.s, loop.io, true);
}

void update(Loop& loop) {
  loop.s.windowStart = 0;
  adapter::runAcquisition(loop.s, loop.io, false);
}

void load(Loop& loop) {
  files::loadWaveform(loop.s, loop.io);
  state::storeCurrentSettings(loop.s);
  console::showMessage(loop.s, loop.io, "");
  display::redrawPlot(loop.s, loop.io);
}

void printOut(Loop& loop) {
  print::printScreen(loop.s, loop.io);
  loop.io.files.closeFiles();
}

// Home and End: the window to the buffer's start or end.
void windowToStart(Loop& loop) {
  loop.s.windowStart = 0;
  loop.redrawPending = true;
}

void windowToEnd(Loop& loop) {
  state::ScopeState& s = loop.s;
  s.windowStart = state::saturate16(std::int64_t{s.current.bufferLast} - s.windowSamples);
  loop.redrawPending = true;
}

// Left and Right: the next longer or shorter time per sample.
void longerTimeStep(Loop& loop) {
  state::ScopeState& s = loop.s;
  s.current.timePerSample = walkUp(state::timeStepTable, s.current.timePerSample);
  state::storeCurrentSettings(s);
  console::drawTimeLabels(s, loop.io);
}

void shorterTimeStep(Loop& loop) {
  state::ScopeState& s = loop.s;
  s.current.timePerSample = walkDown(state::timeStepTable, s.current.timePerSample);
  state::storeCurrentSettings(s);
  console::drawTimeLabels(s, loop.io);
}

// Up and Down: the next larger or smaller full-scale voltage.
void largerVoltsStep(Loop& loop) {
  state::ScopeState& s = loop.s;
  s.current.fullScaleVolts = walkUp(state::voltsStepTable, s.current.fullScaleVolts);
  state::storeCurrentSettings(s);
  console::drawStatusPanel(s, loop.io);
}

void smallerVoltsStep(Loop& loop) {
  state::ScopeState& s = loop.s;
  s.current.fullScaleVolts = walkDown(state::voltsStepTable, s.current.fullScaleVolts);
  state::storeCurrentSettings(s);
  console::drawStatusPanel(s, loop.io);
}

// The key string of an extended key (NUL and its scan code), for the table below.
template <char scanCode>
constexpr char kExtendedKeyText[] = {'\0', scanCode};
template <char scanCode>
constexpr std::string_view kExtendedKey{kExtendedKeyText<scanCode>, 2};

struct Command {
  std::string_view key;     // a letter upper-cased
  void (*run)(Loop& loop);  // none for Q
  Next next;                // what the loop does afterwards
};

// The key commands. Every key bound to nothing goes on to read the next key.
constexpr Command kCommands[] = {
    {"Q", nullptr, Next::Quit},
    {platform::kKeyEnter, redraw, Next::RedrawPanels},
    {"W", nextTraceState, Next::RedrawPanels},
    {"B", bufferSizeDialog, Next::ReadKey},
    {"G", toggleGraticule, Next::RedrawPanels},
    {"+", widenWindow, Next::ReadKey},
    {"-", narrowWindow, Next::ReadKey},
    {",", [](Loop& loop) { moveStart(loop, -50); }, Next::ReadKey},
    {"<", [](Loop& loop) { moveStart(loop, -50); }, Next::ReadKey},
    {".", [](Loop& loop) { moveStart(loop, 50); }, Next::ReadKey},
    {">", [](Loop& loop) { moveStart(loop, 50); }, Next::ReadKey},
    {"A", nextPortAddress, Next::ReadKey},
    {"C", setHostClock, Next::ReadKey},
    {"R", retrieve, Next::RedrawPanels},
    {"O", oneShot, Next::RedrawPanels},
    {"U", update, Next::ReadKey},
    {"T", toggleTrigger, Next::ReadKey},
    {"M", toggleStopMode, Next::ReadKey},
    {"L", load, Next::RedrawPanels},
    {"S", [](Loop& loop) { files::saveWaveform(loop.s, loop.io); }, Next::ReadKey},
    {"F", fileList, Next::RedrawPanels},
    {"]", [](Loop& loop) { moveStart(loop, loop.s.windowSamples); }, Next::ReadKey},
    {"[", [](Loop& loop) { moveStart(loop, -loop.s.windowSamples); }, Next::ReadKey},
    {"P", printOut, Next::ReadKey},
    {"E", [](Loop& loop) { files::exportAscii(loop.s, loop.io); }, Next::ReadKey},
    {"D", [](Loop& loop) { adapter::runDataLogging(loop.s, loop.io); }, Next::ReadKey},
    {kExtendedKey<platform::scan::kHome>, windowToStart, Next::ReadKey},
    {kExtendedKey<platform::scan::kEnd>, windowToEnd, Next::ReadKey},
    {kExtendedKey<platform::scan::kLeft>, longerTimeStep, Next::ReadKey},
    {kExtendedKey<platform::scan::kRight>, shorterTimeStep, Next::ReadKey},
    {kExtendedKey<platform::scan::kUp>, largerVoltsStep, Next::ReadKey},
    {kExtendedKey<platform::scan::kDown>, smallerVoltsStep, Next::ReadKey},
};

// Runs the command of the key, a one-character key upper-cased, and says what comes
// next. An extended key is looked up as it is: its scan code is no letter to case.
Next commandKey(Loop& loop, const std::string& key) {
  const std::string wanted = key.size() == 1 ? platform::upperCase(key) : key;
  for (const Command& c : kCommands) {
    if (c.key != wanted) continue;
    if (c.run != nullptr) c.run(loop);
    return c.next;
  }
  return Next::ReadKey;
}

}  // namespace

void clampWindow(state::ScopeState& s) {
  const int last = s.current.bufferLast;
  if (last - s.windowSamples < s.windowStart)
    s.windowStart = state::saturate16(std::int64_t{last} - s.windowSamples);
  if (s.windowStart < 0) s.windowStart = 0;
  if (last < s.windowSamples) s.windowSamples = display::kPlotColumns;
  if (s.windowSamples < kNarrowStep) s.windowSamples = display::kPlotColumns;
}

void commandLoop(state::ScopeState& s, platform::Platform& io) {
  Loop loop{s, io};
  s.errorFlag = state::kFalse;
  s.windowStart = 0;
  console::drawScreenFrame(s, io);
  adapter::addressPortRegisters(s);
  display::redrawPlot(s, io);

  Next next = Next::RedrawPanels;
  for (;;) {
    if (next == Next::RedrawPanels) {
      console::drawMenuPanel(s, io);
      loop.redrawPending = true;
      console::showMessage(s, io, "");
      console::drawStatusPanel(s, io);
    }
    adapter::setIdleLines(s, io);
    clampWindow(s);
    state::storeCurrentSettings(s);
    if (loop.redrawPending) {
      display::drawWindowBar(s, io);
      console::drawTimeLabels(s, io);
    }
    loop.redrawPending = false;
    // A closed window or a signal ends the program as Q does.
    if (io.keys.quitRequested()) return;
    next = commandKey(loop, waitForKey(io));
    if (next == Next::Quit) return;
  }
}

}  // namespace fenk::app
