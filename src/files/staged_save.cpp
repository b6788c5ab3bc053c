// The end of a save written through staged files.
#include "files/staged_save.h"

namespace fenk::files {

void finishStagedSave(const app::ScopeState& s, platform::FileChannel& files) {
  if (s.errorFlag != app::kFalse) {
    files.discardStaged();
  } else {
    files.commitStaged();
  }
}

}  // namespace fenk::files
