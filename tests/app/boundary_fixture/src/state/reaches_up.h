// Fixture of the boundary test: the state that includes the platform above it.
#pragma once

#include "platform/trap.h"
