// SPDX-License-Identifier: GPL-3.0-or-later
// The example pairs that tools/examples writes at build time (FENK_EXAMPLES_DIR), for
// the tests that look at real signals: a sine, a ringing square wave, an AM wave, a
// noisy step and a logging run, whose samples differ from column to column.
#pragma once

#include <filesystem>
#include <string>

#ifndef FENK_EXAMPLES_DIR
#error "FENK_EXAMPLES_DIR names the folder of the example pairs"
#endif

namespace fenk::test {

inline const std::filesystem::path kExamplesDir = FENK_EXAMPLES_DIR;

// Copies the pair NAME.DSC and NAME.WAV into `dir` under the name `as` (NAME itself
// unless given); false when one of them cannot be copied.
inline bool copyExamplePair(const std::string& name, const std::filesystem::path& dir,
                            const std::string& as = "") {
  std::error_code ec;
  for (const char* ext : {".DSC", ".WAV"}) {
    std::filesystem::copy_file(kExamplesDir / (name + ext), dir / ((as.empty() ? name : as) + ext),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace fenk::test
