// Fixture of the boundary test: a subsystem that includes the program above it.
#pragma once

#include "app/startup.h"
#include "platform/platform.h"
#include "state/scope_state.h"
