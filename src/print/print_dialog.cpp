// The print dialog. (Stand-in until printing lands.)
#include "print/print_dialog.h"

namespace fenk::print {

void printScreen(app::ScopeState&, platform::Platform&) {}

}  // namespace fenk::print
