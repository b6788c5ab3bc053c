// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert's outputs, written through the platform's staged save (staging.h) as
// every writer of fenk's is: a pair through the program's own save, every other kind
// whole under a hidden temporary name beside it, under its folder's save lock, and
// renamed over its target only once it is complete, so that a crash, a signal or a
// full disk leaves either the old file or the whole new one. CSV, PNG and audio are
// made in memory and written through HostFiles; a sigrok session is written by
// libsigrok (and libzip) into the temporary file by its name.
#pragma once

#include <string>
#include <vector>

#include "convert_kinds.h"
#include "convert_options.h"
#include "pair_files.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"

namespace fenk::convert {

// Writes `pairs` (one or two) as `output`, of the kind `out`, through `host`: over an
// existing file only with o.force. Throws FileError with the reason when it cannot;
// the folder is then as it was.
void writeOutput(platform::HostFiles& host, ToolPlatform& tool, const std::string& output, Kind out,
                 const std::vector<Pair>& pairs, const Options& o);

// Removes from `folder` what runs that are gone left there: the staged files and
// journals of saves (platform::finishInterruptedCommits) and the temporary files libzip
// makes beside a staged session, ".~NAME.<pid>.<n>.XXXXXX", the user's own only. `held`
// is the folder's save lock when the caller holds it.
void removeLeftovers(platform::HostFiles& host, const std::string& folder,
                     const platform::FolderLock* held = nullptr);

}  // namespace fenk::convert
