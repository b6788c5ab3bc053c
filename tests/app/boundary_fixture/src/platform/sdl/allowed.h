// Fixture of the boundary test: the window backend may name SDL and the platform.
#pragma once

#include <SDL.h>

#include "platform/platform.h"
