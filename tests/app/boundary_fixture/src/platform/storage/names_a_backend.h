// Fixture of the boundary test: a platform folder that names the window backend.
#pragma once

#include <SDL.h>

#include "platform/screen/screen.h"
#include "platform/sdl/window_sdl.h"
