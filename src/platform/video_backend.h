// SPDX-License-Identifier: GPL-3.0-or-later
// VideoBackend: what differs between the window and the headless screen. The
// screen model itself (pages, text grid, pen) lives once in Screen; a backend only
// enters and leaves the graphics mode, presents the shown page and collects input.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace fenk::platform {

class ScreenModel;

// Keys waiting to be read, oldest first, as key strings (one character, or NUL + scan code).
using KeyBuffer = std::deque<std::string>;

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  // Enters the 640 × 350 two-page mode; false when the display cannot provide it.
  virtual bool openGraphics() = 0;
  // Leaves the graphics mode (the window closes); later text goes to standard output.
  virtual void closeGraphics() = 0;
  // Called at every pump point with the current model; shows the shown page when it
  // changed since the last call, at most once per display refresh.
  virtual void present(const ScreenModel& model) = 0;
  // Moves pending input events into `keys`. Waits up to timeout_ms for an event
  // (0: only what is already there; negative: until an event arrives).
  virtual void pumpEvents(KeyBuffer& keys, int timeout_ms) = 0;
  // A short pause of about `us` microseconds for a loop that polls hardware; a key or
  // a request to quit may end it early. The default waits in pumpEvents for the whole
  // milliseconds rounded up; the host's backends sleep for the time asked.
  virtual void pause_us(KeyBuffer& keys, int us) { pumpEvents(keys, (us + 999) / 1000); }
  // True when this backend has a real keyboard (the window); false for headless.
  virtual bool hasKeyboard() const = 0;
  // Called from pumpEvents when the user closes the window, the display goes away, or
  // a quit signal comes; the platform makes the keyboard's requestQuit of it.
  virtual void setQuitHandler(std::function<void()> /*handler*/) {}
  // From now on `fd` becoming readable (a quit signal came, quit_signals.h) ends every
  // wait for events at once and counts as a request to quit.
  virtual void watchQuitSignals(int /*fd*/) {}
  // A line of news for the user that the DOS screen has no place for (where a printout
  // went, a screenshot that could not be written), in UTF-8, shown as the desktop shows
  // such things and never on the screen model; a backend without a desktop drops it.
  virtual void showNotice(const std::string& /*text*/) {}
};

}  // namespace fenk::platform
