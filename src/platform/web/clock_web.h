// SPDX-License-Identifier: GPL-3.0-or-later
// The page's clock: the local date and time from the browser's Date, the monotonic
// counts from performance.now().
#pragma once

#include <memory>

#include "platform/clock.h"

namespace fenk::platform {

std::unique_ptr<TimeSource> makeWebTimeSource();

}  // namespace fenk::platform
