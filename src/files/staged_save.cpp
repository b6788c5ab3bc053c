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

bool escapeEndsSave(app::ScopeState& s, platform::Platform& io, int& poll, int every) {
  if (++poll < every) return false;
  poll = 0;
  if (io.keys.readKey() != "\x1b") return false;
  s.errorFlag = app::kTrue;
  return true;
}

}  // namespace fenk::files
