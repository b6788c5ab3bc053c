// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a save written through staged files.
#include "files/staged_save.h"

#include "platform/key_codes.h"

namespace fenk::files {

void finishStagedSave(const state::ScopeState& s, platform::FileChannel& files) {
  if (s.errorFlag != state::kFalse) {
    files.discardStaged();
  } else {
    files.commitStaged();
  }
}

bool escapeEndsSave(state::ScopeState& s, platform::Platform& io, int& poll, int every) {
  if (++poll < every) return false;
  poll = 0;
  if (io.keys.readKey() != platform::kKeyEsc) return false;
  s.errorFlag = state::kTrue;
  return true;
}

}  // namespace fenk::files
