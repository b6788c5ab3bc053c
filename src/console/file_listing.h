// SPDX-License-Identifier: GPL-3.0-or-later
// The listing of the F command, drawn from the text cursor on in the text window in
// force: the current folder's path on a line of its own, then the matching entries in
// 8.3 layout, "NAME    .EXT" and "<DIR> " for a folder, as many to a row as 18
// columns each fit, then one blank line, then the space free as " <bytes> Bytes free".
// When nothing matches, the failure (53) is handed to the trap after the path line and
// nothing else is drawn.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace fenk::console {

void printFileListing(platform::Platform& io, std::string_view pattern);

}  // namespace fenk::console
