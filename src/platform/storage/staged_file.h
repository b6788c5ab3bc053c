// SPDX-License-Identifier: GPL-3.0-or-later
// Opening one staged file of a save (staging.h describes the save): the new file under
// a hidden name beside the file it replaces, the file a symbolic link points to being
// the one replaced. Only an ordinary file the user may write and replace is replaced.
// The new file takes the old one's mode, and its owner and group as far as the user may
// give them (root: both; anyone else: the group, when a member of it); a mode or owner
// the host refuses is left as the new file has it. The files of one save must lie in
// the one folder whose lock the save holds.
#pragma once

#include <string>

#include "platform/storage/staged_commit.h"

namespace fenk::platform {

class HostFiles;
struct ResolvedName;
struct FolderLock;

// What an open of a staged file came to: the new file open for writing and its names,
// or the failure number with the host's error or the reason in words.
struct StagedOpen {
  int fd = -1;
  StagedRename names;
  int quitMark = -1;  // the new file's mark for removal at a quit signal (quit_signals.h)
  int failure = 0;
  int hostErrno = 0;
  std::string reason;
};

// A new, empty staged file for the resolved name `target` (no folder), under an
// unguessable name (staged_names.h). `lock` is the staging's lock: taken here for the
// first file, waiting up to `lockWait_ms` for another save in the folder, and given up
// by the caller once the staging is committed or discarded. Before the first file is
// made, what crashed saves left in the folder is finished or removed
// (finishInterruptedCommits). The new file is marked for removal at a quit signal
// (removeOnQuit) as it is made, the signals held back in between. A lock
// that is still held when the wait ends fails with 75 and the reason names the folder
// and, where the host tells it, the process that holds it; `lockTimedOut` says so.
StagedOpen openStagedFile(HostFiles& host, const ResolvedName& target, FolderLock& lock,
                          int lockWait_ms, bool& lockTimedOut);

}  // namespace fenk::platform
