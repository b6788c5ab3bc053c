// The acquisition sequences. (Stand-in until the adapter lands.)
#include "adapter/acquisition.h"

namespace fenk::adapter {

void runAcquisition(app::ScopeState&, platform::Platform&, bool) {}
void retrieveData(app::ScopeState&, platform::Platform&) {}
void runDataLogging(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::adapter
