// SPDX-License-Identifier: GPL-3.0-or-later
// What the end-to-end tests share around a run of the fenk binary: a fresh folder for
// it to work in, and the binary's launch with exactly the environment a test gives.
// Programs are started by support/program_run.h; the file helpers (whole-file reads
// and writes, fresh folders) are support/test_files.h's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/program_run.h"
#include "support/test_files.h"

namespace fenk::test {

// A new, empty folder for a run: freshFolder's.
inline std::filesystem::path freshRunFolder(const std::string& prefix) {
  return freshFolder(prefix);
}

// The fenk binary in `dir` with the arguments and exactly the environment `env`
// ("NAME=value" entries), standard input from /dev/null, its output caught outside
// the folder.
inline Launch fenkLaunch(const std::filesystem::path& dir, std::vector<std::string> args,
                         std::vector<std::string> env) {
  Launch launch;
  launch.program = FENK_BINARY;
  launch.args = std::move(args);
  launch.env = std::move(env);
  launch.dir = dir;
  return launch;
}

// Runs the fenk binary so and waits up to `seconds` for its end.
inline ProgramRun runFenk(const std::filesystem::path& dir, std::vector<std::string> args,
                          std::vector<std::string> env, int seconds = 60) {
  return runProgram(fenkLaunch(dir, std::move(args), std::move(env)), seconds);
}

}  // namespace fenk::test
