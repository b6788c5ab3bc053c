// Fixture of the boundary test: a platform folder that names the window, ppdev and web
// backends.
#pragma once

#include <SDL.h>
#include <emscripten.h>

#include "platform/ppdev/port_ppdev.h"
#include "platform/screen/screen.h"
#include "platform/sdl/window_sdl.h"
#include "platform/web/web_platform.h"
