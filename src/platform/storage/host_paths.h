// Host paths as storage forms them: parts separated by "/", the current
// folder named ".", and the hidden names that the program's own files beside the
// user's begin with (staged temporary files and commit journals).
#pragma once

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

// The path that `path` stands for once symbolic links in its last part are followed,
// one after another, to a name that is no link (one that need not exist: a link may
// point to a file still to be made). 0, or the host error: ELOOP after 40 links.
int followLinks(HostFiles& host, const std::string& path, std::string& target);

}  // namespace fenk::platform
