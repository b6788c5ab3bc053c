// Host paths as the storage room forms them: parts separated by "/", the current
// folder named ".", and the hidden names that the program's own files beside the
// user's begin with (staged temporary files and commit journals).
#pragma once

#include <string>
#include <string_view>

namespace fenk::platform {

// The beginning of every hidden name the program makes; DOS names never begin so.
inline constexpr std::string_view kHiddenPrefix = ".~";

// The last part of a path: what follows its last "/", or all of it.
std::string baseName(const std::string& path);
// `name` in the folder `dir`: the name alone for ".", otherwise the two joined by one "/".
std::string joinPath(const std::string& dir, const std::string& name);

}  // namespace fenk::platform
