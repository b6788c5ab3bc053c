// The control lines. (Stand-in until the adapter lands.)
#include "adapter/port_lines.h"

namespace fenk::adapter {

void setIdleLines(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::adapter
