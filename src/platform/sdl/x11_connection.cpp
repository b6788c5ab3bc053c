// SPDX-License-Identifier: GPL-3.0-or-later
// Surviving a lost X connection: Xlib's I/O error handler, and its exit handler, which
// ends the process unless the program gives its own. The X library is the one SDL has
// loaded; its two calls are looked up there, so nothing more is linked.
#include "platform/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

std::atomic<bool> lost{false};

extern "C" int onIoError(Display*) {
  if (!lost.exchange(true))
    reportToStandardError("fenk: the connection to the display broke; fenk ends as Q does");
  return 0;
}

// Returning from here, instead of exiting, leaves the connection marked broken.
extern "C" void onIoErrorExit(Display*, void*) {}

}  // namespace

int watchX11Connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return -1;
  using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetIoErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  const auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
  const auto setExitHandler =
      reinterpret_cast<SetIoErrorExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
  const bool survivable = setHandler && setExitHandler;
  if (survivable) {
    setHandler(onIoError);
    setExitHandler(info.info.x11.display, onIoErrorExit, nullptr);
  }
  dlclose(x11);
  return survivable ? ConnectionNumber(info.info.x11.display) : -1;
#else
  (void)window;
  return -1;
#endif
}

bool x11ConnectionLost() {
  return lost.load();
}

}  // namespace fenk::platform
