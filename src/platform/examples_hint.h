// SPDX-License-Identifier: GPL-3.0-or-later
// The line a first run prints so that a newcomer finds something to load: started at a
// terminal in a folder that holds no waveform, fenk says on standard error where the
// examples are. A script's standard error (no terminal) stays as it always was.
#pragma once

#include <filesystem>
#include <string>

namespace fenk::platform {

// The hint for a start in `folder`: "" when the folder holds a waveform (a NAME.DSC, in
// any case) or there are no examples to point to; otherwise the line, without "fenk: ".
std::string examplesHintFor(const std::filesystem::path& folder,
                            const std::filesystem::path& examples);

// The hint for this start: the current folder and the examples the program finds, and
// "" when standard error is no terminal.
std::string examplesHint();

}  // namespace fenk::platform
