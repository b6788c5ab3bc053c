// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole file under a name that must be free, so that the name never holds a
// part of it: the bytes go to a staged file beside it (staged_file.h), which is
// flushed to disk and only then put under the name (commitUnderFreeName). A file
// that is there already, or appears meanwhile, is never replaced. A failure at any
// step removes the staged file and leaves the name as it was. Screenshots and the
// first start's copy of the examples are written so.
#pragma once

#include <string>
#include <string_view>

namespace fenk::platform {

class HostFiles;

// 0 when `bytes` stand complete under `path`; otherwise the host error (errno) that
// stopped it: EEXIST when the name is taken.
int writeNewFile(HostFiles& host, const std::string& path, std::string_view bytes);

}  // namespace fenk::platform
