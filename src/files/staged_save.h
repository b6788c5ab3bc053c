// The end of a save written through staged files: what the save wrote replaces the
// old files only when it all went well.
#pragma once

#include "app/scope_state.h"
#include "platform/files.h"

namespace fenk::files {

// Commits the channel's staged files over their targets when errorFlag is clear, and
// removes them, leaving the old files untouched, when it is set.
void finishStagedSave(const app::ScopeState& s, platform::FileChannel& files);

}  // namespace fenk::files
