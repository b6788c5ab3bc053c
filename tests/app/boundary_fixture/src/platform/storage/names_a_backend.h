// Fixture of the boundary test: a platform room that names the window backend.
#pragma once

#include <SDL.h>

#include "platform/screen/screen.h"
#include "platform/sdl/window_sdl.h"
