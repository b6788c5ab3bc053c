// The time formatter. (Stand-in until the instrument screen lands.)
#include "console/time_format.h"

namespace fenk::console {

std::string formatTime(app::Fixed4) { return ""; }

}  // namespace fenk::console
