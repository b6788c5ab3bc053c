// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets' own folder: a private temporary folder that is the current
// directory for the whole fuzzing process, so that the program's file operations,
// which name files relative to it, stay inside. It is made when the target starts
// (LLVMFuzzerInitialize, fuzz_folder.cpp) as fenk-fuzz-<pid>-XXXXXX in /dev/shm (in
// the temporary folder when TMPDIR is set or there is no /dev/shm), and removed when
// the process ends, unless a crash ends it.
//
// libFuzzer names its corpus folders, input files and artifacts relative to the
// folder it was started in; the start makes every such path in the command line
// absolute first, and sends the artifacts of a crash to the folder it was started in
// unless told otherwise (-artifact_prefix).
#pragma once

#include <filesystem>

namespace fenk::fuzz {

// The fuzz folder (absolute), the current directory from the start on.
const std::filesystem::path& fuzzFolder();
// Empties the fuzz folder.
void clearFuzzFolder();

}  // namespace fenk::fuzz
