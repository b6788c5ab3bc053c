// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a save written through staged files: what the save wrote replaces the
// old files only when it all went well.
#pragma once

#include "platform/platform.h"
#include "platform/storage/file_channel.h"
#include "state/scope_state.h"

namespace fenk::files {

// Commits the channel's staged files over their targets when errorFlag is clear, and
// removes them, leaving the old files untouched, when it is set.
void finishStagedSave(const state::ScopeState& s, platform::FileChannel& files);

// The ESC poll of a save loop: counts the item just written in `poll` and, every
// `every` items, reads one key; ESC sets errorFlag, so that the save ends as failed,
// and returns true.
bool escapeEndsSave(state::ScopeState& s, platform::Platform& io, int& poll, int every);

}  // namespace fenk::files
