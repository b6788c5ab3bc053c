// SPDX-License-Identifier: GPL-3.0-or-later
// The commit of a staged save (staging.h describes the save): one file renamed over its
// target, or several files of one folder through a journal ".~TARGET.commit" that names
// each temporary file and its target, flushed before the first rename and removed once
// the renames have reached the disk; and the finishing, under the folder's lock, of the
// journals a crash left, with the removal of crashed saves' leftovers. Only the user's
// own journals and leftovers are acted on. "One folder" is one folder on the host,
// however its paths are spelt.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/dos_names.h"

namespace fenk::platform {

class HostFiles;
struct FolderLock;

struct StagedRename {
  std::string temp;       // host path of the complete, flushed temporary file
  std::string target;     // host path it replaces
  std::string directory;  // host path of the folder holding both
};

// A commit that failed: the failure number, the host's error or the reason in words,
// and the target concerned.
struct CommitFailure {
  int number = 0;  // 0: no failure
  int hostErrno = 0;
  std::string target;
  std::string reason;
};

// Renames every temp over its target and flushes the folders holding them; the
// failure of the first step that fails, if one does. Before the first rename the host
// keeps the files (HostFiles::keepCommitted), and a refusal fails the commit as a
// target that is no longer what the staging found does. Several files in one folder go through
// the journal: on a failure before the renames begin nothing has changed and the
// temporary files are removed; a failure during the renames is tried once more, and
// when that fails too the journal stays for a later finish. Otherwise the files are
// renamed one after another (a failing rename removes its own temporary file and
// those not renamed yet) and then each folder is flushed, in the order of their names.
CommitFailure commitRenames(HostFiles& host, const std::vector<StagedRename>& renames);

// Puts one staged file under a name that must be free, and never over a file that
// appeared there meanwhile: the file is linked under the name (a link never replaces
// one) and its temporary name removed, then the folder is flushed. On a file system
// without hard links the name is looked up and the file renamed there when it is free.
// A host that refuses to keep the file (HostFiles::keepCommitted) gets the name back
// free. The temporary file is gone afterwards either way; hostErrno EEXIST: the name is taken.
CommitFailure commitUnderFreeName(HostFiles& host, const StagedRename& rename);

// What a look at a folder for the leftovers of crashed saves came to.
struct FolderCleanUp {
  bool searched = false;         // false: another save held the folder's lock; nothing done
  bool finishedJournal = false;  // a journal was finished: names may have changed
};

// Completes the commits that a crash interrupted in `directory`, then removes what
// saves that ended before their journal stood left there: the hidden staged files
// ".~TARGET.<pid>.<n>" and journals being written ".~TARGET.commit.<pid>", ordinary
// files only, and none that a journal still standing names. All of it under the
// folder's lock (folder_lock.h), `held` when the caller holds it already, otherwise
// taken without waiting: a save that holds it is alive, so its files are no leftovers
// and the look is left for later. A file is removed only when, besides, no process of
// its number runs here.
// Never fails: a journal it cannot finish stays for the next time, with its files.
FolderCleanUp finishInterruptedCommits(HostFiles& host, const std::string& directory,
                                       const FolderLock* held = nullptr);

// The same for the one commit whose first target is `targetName` in `directory` (the
// description file of a waveform pair): a single look for its journal, which is
// finished under the lock as above. True when it finished one.
bool finishInterruptedCommitOf(HostFiles& host, const std::string& directory,
                               const std::string& targetName, const FolderLock* held = nullptr);

// The name `name` resolved (dos_names.h) once any save that a crash interrupted in its
// folder is finished. A folder is searched for journals the first time a caller uses
// it (`searchedFolders` keeps those); after that, only the journal a save of this very
// name would have left is looked for (a crash can only have left it between two runs,
// or another program's fenk in between). A folder whose lock another save holds is
// searched at a later look-up; the one that the caller's own staging holds (`held`) is
// searched under that lock.
ResolvedName resolveWithCommitsFinished(HostFiles& host, std::string_view name,
                                        std::set<std::string>& searchedFolders,
                                        const FolderLock& held);

}  // namespace fenk::platform
