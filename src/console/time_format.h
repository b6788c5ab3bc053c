// formatTime: a time in milliseconds as the short text with unit that the status
// panel shows (" 500µs", " 2.5ms", " 32.766s").
#pragma once

#include <string>

#include "app/fixed4.h"

namespace fenk::console {

std::string formatTime(app::Fixed4 t);

}  // namespace fenk::console
