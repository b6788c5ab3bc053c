// The command loop. The outer level redraws the menu panel, the message line and the
// status panel; the inner level, once per key, drives the adapter's lines to idle,
// clamps the window, stores the working settings, redraws the window bar and the time
// labels when a command asked for it, and reads the next key.
//
// Window arithmetic: the window members are 16-bit. Sums and differences are formed
// in int and saturated to the 16-bit range when stored, so that values read from
// files or many presses of a scroll key pin at −32768 or 32767 (and the clamps then
// bring them back) instead of wrapping round.
#include "app/command_loop.h"

#include <cmath>
#include <string>

#include "adapter/acquisition.h"
#include "adapter/port_lines.h"
#include "console/file_listing.h"
#include "console/message_line.h"
#include "console/screen_layout.h"
#include "console/status_panel.h"
#include "display/plot_frame.h"
#include "files/ascii_export.h"
#include "files/waveform_files.h"
#include "platform/key_codes.h"
#include "print/print_dialog.h"

namespace fenk::app {

namespace {

enum class Next { Inner, Outer, Quit };

struct Loop {
  state::ScopeState& s;
  platform::Platform& io;
  bool redrawPending = false;
};

void toggle(state::Flag& f) {
  f = f ? state::kFalse : state::kTrue;
}

// Waits for a key without spinning; the keyboard answers ESC once a quit is requested.
std::string pollKey(platform::Platform& io) {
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

void moveStart(Loop& l, int by) {
  l.s.windowStart = state::saturate16(std::int64_t{l.s.windowStart} + by);
  l.redrawPending = true;
}

void widenWindow(Loop& l) {
  state::ScopeState& s = l.s;
  if (s.windowSamples < 500) {
    s.windowSamples = state::saturate16(std::int64_t{s.windowSamples} + 50);
    l.redrawPending = true;
  } else if (int{s.current.bufferLast} - 500 > s.windowSamples) {
    s.windowSamples = state::saturate16(std::int64_t{s.windowSamples} + 500);
    l.redrawPending = true;
  }
}

void narrowWindow(Loop& l) {
  state::ScopeState& s = l.s;
  if (s.windowSamples > 500) {
    s.windowSamples = static_cast<std::int16_t>(s.windowSamples - 500);
    l.redrawPending = true;
  } else if (s.windowSamples > 50) {
    s.windowSamples = static_cast<std::int16_t>(s.windowSamples - 50);
    l.redrawPending = true;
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

void bufferSizeDialog(Loop& l) {
  state::ScopeState& s = l.s;
  console::showMessage(s, l.io, "Select buffer size : (1)-4K  (2)-8K  (3)-16K  (4)-32K   ESC-Exit");
  const std::string key = pollKey(l.io);
  console::showMessage(s, l.io, "");
  if (key == platform::kKeyEsc) return;
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '4')
    s.current.bufferLast = state::bufferSizeTable[static_cast<std::size_t>(key[0] - '1')];
  state::clearActiveSamples(s);
  state::storeCurrentSettings(s);
  s.windowSamples = 500;
  // The old dialog redrew the plot with the window as it stood, which after a narrow
  // window at the end of a large buffer reached past the buffer's last cell. The
  // window is clamped against the new size before the plot is drawn.
  clampWindow(s);
  display::redrawPlot(s, l.io);
  console::drawStatusPanel(s, l.io);
  l.redrawPending = true;
}

void stepPortAddress(state::ScopeState& s) {
  switch (s.portBase) {
    case 888:
      s.portBase = 632;
      break;
    case 632:
      s.portBase = 956;
      break;
    default:
      s.portBase = 888;
      break;
  }
  s.portStatus = state::saturate16(std::int64_t{s.portBase} + 1);
  s.portControl = state::saturate16(std::int64_t{s.portBase} + 2);
}

void hostClockDialog(Loop& l) {
  l.s.hostClockSeconds = clockTextValue(
      console::askLine(l.s, l.io, "Enter a value for the HOST clock (1-99 seconds) : ", 2));
}

void stopModeWarning(Loop& l) {
  if (!l.s.current.stopMode) return;
  l.io.speaker.beep();
  console::showMessage(l.s, l.io,
                       "WARNING-Data may not be valid when retrieving in STOP mode. "
                       "Press any key...");
  pollKey(l.io);
  console::showMessage(l.s, l.io, "");
}

void fileList(Loop& l) {
  auto& scr = l.io.screen;
  scr.setTextViewport(35, 43);
  scr.setTextColour(l.s.labelColour);
  scr.clearTextViewport();
  console::printFileListing(l.io, "*.WAV");
  scr.printText("Press any key...");
  pollKey(l.io);
  scr.clearTextViewport();
  scr.resetTextViewport();
  scr.setTextColour(l.s.normalColour);
}

// Home, End and the four arrow keys, by the key's tail (its scan code); false when
// none matches.
bool extendedKey(Loop& l, std::string_view tail) {
  state::ScopeState& s = l.s;
  switch (tail.size() == 1 ? tail[0] : 0) {
    case platform::scan::kHome:
      s.windowStart = 0;
      l.redrawPending = true;
      return true;
    case platform::scan::kEnd:
      s.windowStart = state::saturate16(std::int64_t{s.current.bufferLast} - s.windowSamples);
      l.redrawPending = true;
      return true;
    case platform::scan::kLeft:
      s.current.timePerSample = walkUp(state::timeStepTable, s.current.timePerSample);
      break;
    case platform::scan::kRight:
      s.current.timePerSample = walkDown(state::timeStepTable, s.current.timePerSample);
      break;
    case platform::scan::kUp:
      s.current.fullScaleVolts = walkUp(state::voltsStepTable, s.current.fullScaleVolts);
      state::storeCurrentSettings(s);
      console::drawStatusPanel(s, l.io);
      return true;
    case platform::scan::kDown:
      s.current.fullScaleVolts = walkDown(state::voltsStepTable, s.current.fullScaleVolts);
      state::storeCurrentSettings(s);
      console::drawStatusPanel(s, l.io);
      return true;
    default:
      return false;
  }
  // Left and Right: the time per sample changed.
  state::storeCurrentSettings(s);
  console::drawTimeLabels(s, l.io);
  return true;
}

// The commands of the key table below.
void redraw(Loop& l) {
  display::redrawPlot(l.s, l.io);
}

void nextTraceState(Loop& l) {
  stepTraceState(l.s);
  state::loadCurrentSettings(l.s);
  console::drawStatusPanel(l.s, l.io);
  display::redrawPlot(l.s, l.io);
}

void toggleGraticule(Loop& l) {
  toggle(l.s.graticuleOn);
  display::redrawPlot(l.s, l.io);
}

// The setting changes that show in the status panel.
void nextPortAddress(Loop& l) {
  stepPortAddress(l.s);
  console::drawStatusPanel(l.s, l.io);
}

void setHostClock(Loop& l) {
  hostClockDialog(l);
  console::drawStatusPanel(l.s, l.io);
}

void toggleTrigger(Loop& l) {
  toggle(l.s.hostTrigger);
  console::drawStatusPanel(l.s, l.io);
}

void toggleStopMode(Loop& l) {
  toggle(l.s.current.stopMode);
  console::drawStatusPanel(l.s, l.io);
}

void retrieve(Loop& l) {
  stopModeWarning(l);
  adapter::retrieveData(l.s, l.io);
}

void oneShot(Loop& l) {
  l.s.windowStart = 0;
  adapter::runAcquisition(l.s, l.io, true);
}

void update(Loop& l) {
  l.s.windowStart = 0;
  adapter::runAcquisition(l.s, l.io, false);
}

void load(Loop& l) {
  files::loadWaveform(l.s, l.io);
  state::storeCurrentSettings(l.s);
  console::showMessage(l.s, l.io, "");
  display::redrawPlot(l.s, l.io);
}

void printOut(Loop& l) {
  print::printScreen(l.s, l.io);
  l.io.files.closeFiles();
}

struct Command {
  std::string_view key;  // upper-cased
  void (*run)(Loop& l);  // none for Q
  Next next;             // the level the loop goes on at afterwards
};

// The one-key commands. Every key bound to nothing goes on at the inner level.
constexpr Command kCommands[] = {
    {"Q", nullptr, Next::Quit},
    {platform::kKeyEnter, redraw, Next::Outer},
    {"W", nextTraceState, Next::Outer},
    {"B", bufferSizeDialog, Next::Inner},
    {"G", toggleGraticule, Next::Outer},
    {"+", widenWindow, Next::Inner},
    {"-", narrowWindow, Next::Inner},
    {",", [](Loop& l) { moveStart(l, -50); }, Next::Inner},
    {"<", [](Loop& l) { moveStart(l, -50); }, Next::Inner},
    {".", [](Loop& l) { moveStart(l, 50); }, Next::Inner},
    {">", [](Loop& l) { moveStart(l, 50); }, Next::Inner},
    {"A", nextPortAddress, Next::Inner},
    {"C", setHostClock, Next::Inner},
    {"R", retrieve, Next::Outer},
    {"O", oneShot, Next::Outer},
    {"U", update, Next::Inner},
    {"T", toggleTrigger, Next::Inner},
    {"M", toggleStopMode, Next::Inner},
    {"L", load, Next::Outer},
    {"S", [](Loop& l) { files::saveWaveform(l.s, l.io); }, Next::Inner},
    {"F", fileList, Next::Outer},
    {"]", [](Loop& l) { moveStart(l, l.s.windowSamples); }, Next::Inner},
    {"[", [](Loop& l) { moveStart(l, -l.s.windowSamples); }, Next::Inner},
    {"P", printOut, Next::Inner},
    {"E", [](Loop& l) { files::exportAscii(l.s, l.io); }, Next::Inner},
    {"D", [](Loop& l) { adapter::runDataLogging(l.s, l.io); }, Next::Inner},
};

// Runs the command of the (upper-cased) key and gives the level to go on at.
Next commandKey(Loop& l, const std::string& key) {
  for (const Command& c : kCommands) {
    if (c.key != key) continue;
    if (c.run != nullptr) c.run(l);
    return c.next;
  }
  return Next::Inner;
}

}  // namespace

void clampWindow(state::ScopeState& s) {
  const int last = s.current.bufferLast;
  if (last - s.windowSamples < s.windowStart)
    s.windowStart = state::saturate16(std::int64_t{last} - s.windowSamples);
  if (s.windowStart < 0) s.windowStart = 0;
  if (last < s.windowSamples) s.windowSamples = 500;
  if (s.windowSamples < 50) s.windowSamples = 500;
}

std::int16_t clockTextValue(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != '\0') t += c;  // NUL bytes count for nothing, as in a number field
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  double value = 0.0;
  double scale = 0.0;  // 0 before the point, then 0.1, 0.01, …
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      if (scale == 0.0) {
        value = value * 10.0 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10.0;
      }
    } else if (c == '.' && scale == 0.0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  return state::saturate16(std::nearbyint(negative ? -value : value));
}

void commandLoop(state::ScopeState& s, platform::Platform& io) {
  Loop l{s, io};
  s.errorFlag = state::kFalse;
  s.windowStart = 0;
  console::drawScreenFrame(s, io);
  s.portStatus = state::saturate16(std::int64_t{s.portBase} + 1);
  s.portControl = state::saturate16(std::int64_t{s.portBase} + 2);
  display::redrawPlot(s, io);

  Next next = Next::Outer;
  for (;;) {
    if (next == Next::Outer) {
      console::drawMenuPanel(s, io);
      l.redrawPending = true;
      console::showMessage(s, io, "");
      console::drawStatusPanel(s, io);
    }
    adapter::setIdleLines(s, io);
    clampWindow(s);
    state::storeCurrentSettings(s);
    if (l.redrawPending) {
      display::drawWindowBar(s, io);
      console::drawTimeLabels(s, io);
    }
    l.redrawPending = false;
    // A closed window or a signal ends the program as Q does.
    if (io.keys.quitRequested()) return;
    const std::string key = pollKey(io);
    if (extendedKey(l, std::string_view(key).substr(key.empty() ? 0 : 1))) {
      next = Next::Inner;
      continue;
    }
    next = commandKey(l, platform::upperCase(key));
    if (next == Next::Quit) return;
  }
}

}  // namespace fenk::app
