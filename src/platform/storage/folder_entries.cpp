// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of a folder that a listing shows.
#include "platform/storage/folder_entries.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "platform/storage/dos_names.h"
#include "platform/storage/host_files.h"

namespace fenk::platform {

// Gathers the names of the current folder, drops the unlisted and the unmatched, sorts the rest,
// and only then asks the host about each one. A false return can leave `out` partly filled.
bool readMatchingEntries(HostFiles& host, std::string_view pattern,
                         std::vector<FolderListing::Entry>& out) {
  std::vector<std::string> names;
  if (host.readFolder(".", names) == -ENOMEM) return false;
  try {
    std::erase_if(names, [&](const std::string& n) {
      return !isListedName(n) || !matchesDosPattern(n, pattern);
    });
    std::sort(names.begin(), names.end());
    for (std::string& n : names) {
      struct stat st {};
      // stat follows symbolic links, so a link is listed as the kind of its target; a dangling
      // link fails here and is skipped.
      if (host.stat(n, st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) continue;
      out.push_back({std::move(n), S_ISDIR(st.st_mode)});
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace fenk::platform
