// SPDX-License-Identifier: GPL-3.0-or-later
// Full screen with and without a window manager.
#include "platform/sdl/full_screen_toggle.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace fenk::platform {

// Switches a window between its ordinary place and the whole display by one of two routes. Where a
// window manager runs, or its absence cannot be shown, toggle uses SDL's desktop full screen.
// Otherwise it stretches the window over the display itself and keeps the old position and size
// for the way back. SDL's flags do not tell of that second route, so covering_ records it.
bool hasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL reads the version from the structure before filling it, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  // A window manager that follows the desktop conventions names its check window on the
  // root window (_NET_SUPPORTING_WM_CHECK). The X library is the one SDL has loaded.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only for a library already in the process; without one the question
  // stays open and the answer is true.
  if (!x11) return true;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  const auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
  const auto getProperty = reinterpret_cast<GetProperty>(dlsym(x11, "XGetWindowProperty"));
  const auto xFree = reinterpret_cast<Free>(dlsym(x11, "XFree"));
  bool found = true;
  if (internAtom && getProperty && xFree) {
    Display* d = info.info.x11.display;
    // True asks for an existing atom only: 0 means that no client has ever named it, hence no
    // window manager.
    const Atom check = internAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, but with count 0, so the count decides.
    found = check != 0 &&
            getProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                        &count, &after, &data) == Success &&
            count == 1;
    if (data) xFree(data);
  }
  dlclose(x11);
  return found;
#else
  (void)window;
  return true;
#endif
}

void FullScreenToggle::toggle(SDL_Window* window) {
  // Tested before isFullScreen, which is true here as well and would lead to the SDL route,
  // leaving the window stretched.
  if (covering_) {
    SDL_SetWindowSize(window, beforeW_, beforeH_);
    SDL_SetWindowPosition(window, beforeX_, beforeY_);
    covering_ = false;
    return;
  }
  if (isFullScreen(window)) {
    SDL_SetWindowFullscreen(window, 0);
    return;
  }
  SDL_Rect display{0, 0, 0, 0};
  if (hasWindowManager(window) ||
      SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) != 0) {
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // The old place must be read before the window is moved and resized.
  SDL_GetWindowPosition(window, &beforeX_, &beforeY_);
  SDL_GetWindowSize(window, &beforeW_, &beforeH_);
  SDL_SetWindowPosition(window, display.x, display.y);
  SDL_SetWindowSize(window, display.w, display.h);
  covering_ = true;
}

bool FullScreenToggle::isFullScreen(SDL_Window* window) const {
  return covering_ || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace fenk::platform
