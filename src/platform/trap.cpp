// Default behaviour of the trap before the program installs its own.
#include "platform/trap.h"

#include <cstdio>
#include <cstdlib>

namespace fenk::platform {

void Trap::fail(int errorNumber) const {
  if (handler_) {
    handler_(errorNumber);
    return;
  }
  std::fprintf(stderr, "fenk: platform failure %d before any error trap was installed\n",
               errorNumber);
  std::exit(1);
}

}  // namespace fenk::platform
