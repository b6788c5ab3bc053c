// Opening a staged file: the new file that a staged save writes under a hidden
// temporary name beside the file it replaces, ".~TARGET.<pid>.<n>", to be renamed over
// it when the save is committed (staged_commit.h). A symbolic link is saved through:
// the file it points to is the one replaced, by a temporary file in that file's folder,
// and the link stays. Only an ordinary file may be replaced, and only one the user may
// write: a write-protected file stays. The new file takes the old one's mode, and its
// owner and group as far as the user may give them (root: both; anyone else: the group,
// when a member of it); a mode or owner the host refuses is left as the new file has it.
#pragma once

#include <string_view>

#include "platform/storage/staged_commit.h"

namespace fenk::platform {

class HostFiles;
struct ResolvedName;

// What an open of a staged file came to: the new file open for writing and its names,
// or the failure number with the host's error or the reason in words.
struct StagedOpen {
  int fd = -1;
  StagedRename names;
  int failure = 0;
  int hostErrno = 0;
  std::string_view reason;
};

// A new, empty staged file for the resolved name `target` (no folder). `counter`
// numbers the temporary names of this process; it moves on with every name tried.
StagedOpen openStagedFile(HostFiles& host, const ResolvedName& target, unsigned& counter);

}  // namespace fenk::platform
