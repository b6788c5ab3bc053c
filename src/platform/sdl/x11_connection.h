// SPDX-License-Identifier: GPL-3.0-or-later
// The window's connection to an X server that goes away (the server ends, the
// session closes): Xlib would end the process on the spot, and the configuration
// would never be written. While watched, a broken connection instead makes one line on
// standard error and counts as a request to quit; every later X call returns at once,
// so the program goes on to its normal end.
#pragma once

struct SDL_Window;

namespace fenk::platform {

// Watches the connection that `window` is shown through, when it is one to an X
// server and the X library can let a program survive it (libX11 1.7 or later); its
// descriptor then, for the window's waits, or -1.
int watchX11Connection(SDL_Window* window);
// True once the watched connection has broken.
bool x11ConnectionLost();

}  // namespace fenk::platform
