// SPDX-License-Identifier: GPL-3.0-or-later
// Host paths as storage forms them: parts separated by "/", the current
// folder named ".", and the hidden names that the program's own files beside the
// user's begin with (staged temporary files and commit journals); symbolic links
// followed as a save follows them, and the rule that refuses a link planted by
// another user in a shared folder.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace fenk::platform {

class HostFiles;

// The beginning of every hidden name the program makes; DOS names never begin so.
inline constexpr std::string_view kHiddenPrefix = ".~";

// The last part of a path: what follows its last "/", or all of it.
std::string baseName(const std::string& path);
// `name` in the folder `dir`: the name alone for ".", otherwise the two joined by one "/".
std::string joinPath(const std::string& dir, const std::string& name);
// The folder part of a path: what precedes its last "/" ("/" for a name at the root,
// "." for a path without one).
std::string dirName(const std::string& path);

// The path that `path` stands for once the symbolic links in every part of it are
// followed, one after another, down to names that are no links (the last one need
// not exist: a link may point to a file still to be made). A path that leads through
// no link comes back as it is spelt. 0, the host error (ELOOP after 40 links), or
// kPlantedLink for a link that mayFollowLink refuses, where the following stops:
// a link another user planted is refused wherever it stands in the path.
int followLinks(HostFiles& host, const std::string& path, std::string& target);
inline constexpr int kPlantedLink = -1;

// The rule of the kernel's protected_symlinks, which fenk applies itself because it
// reads a link and writes to its target rather than asking the kernel to follow it: a
// link in a sticky folder that anyone may write (like /tmp) is followed only when it
// belongs to the user or to the folder's owner, so that another user cannot plant one
// there to make a save write over a file of theirs. `link` is the link's own entry.
bool mayFollowLink(HostFiles& host, const std::string& linkPath, const struct stat& link);

// The reason given when a write is refused because of such a link.
inline constexpr std::string_view kPlantedLinkReason =
    "a link that another user put in a shared folder: not followed";

// The same rule for a file that is no link: an entry of a sticky folder that anyone
// may write, owned by neither the user nor the folder's owner, was put there by
// another user. `entry` is its own entry.
bool isPlantedEntry(HostFiles& host, const std::string& path, const struct stat& entry);

}  // namespace fenk::platform
