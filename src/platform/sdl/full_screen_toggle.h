// SPDX-License-Identifier: GPL-3.0-or-later
// FullScreenToggle: Alt+Enter's full screen. Where a window manager runs, it is asked for
// (SDL's full screen on the desktop). On an X display without one (a bare X server, a
// kiosk) nobody answers that request, and SDL would go on drawing for a window of the
// display's size that is not: the picture would sit too low until the window was next
// resized. There the window itself is moved and sized to cover its display, and put
// back where it was.
#pragma once

struct SDL_Window;

namespace fenk::platform {

class FullScreenToggle {
 public:
  void toggle(SDL_Window* window);
  bool isFullScreen(SDL_Window* window) const;

 private:
  bool covering_ = false;  // the window covers its display by its own size
  int beforeX_ = 0, beforeY_ = 0, beforeW_ = 0, beforeH_ = 0;  // where it was
};

// True unless `window` is shown on an X display where no window manager runs.
bool hasWindowManager(SDL_Window* window);

}  // namespace fenk::platform
