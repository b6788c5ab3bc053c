// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of a folder that the F command lists: the ordinary files and folders
// whose names match a DOS pattern (dos_names.h; hidden names left out), sorted by name,
// and the space free there. The file channel hands them to the program, which draws them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::platform {

class HostFiles;

// The entries of a folder that a listing shows, and the space free there.
struct FolderListing {
  struct Entry {
    std::string name;  // the host name as it is (dosListingName lays it out)
    bool isFolder = false;
  };
  std::vector<Entry> entries;  // sorted by name
  std::uint64_t freeBytes = 0;
};

// The entries of the current folder that a listing of `pattern` shows, sorted by name
// (host folders have no stable order of their own), into `out`; false when the memory
// left is too little. A folder that cannot be read shows none.
bool readMatchingEntries(HostFiles& host, std::string_view pattern,
                         std::vector<FolderListing::Entry>& out);

}  // namespace fenk::platform
