// ASCII export. (Stand-in until the file services land.)
#include "files/ascii_export.h"

namespace fenk::files {

void exportAscii(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::files
