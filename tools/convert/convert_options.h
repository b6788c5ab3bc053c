// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert's command line: the options, their checks and the --help text, and
// the two ways a run ends early (bad usage, status 2; a file, status 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input_selection.h"
#include "platform/exit_status.h"

namespace fenk::convert {

// Exit statuses, those of every fenk command (platform/exit_status.h).
inline constexpr int kDone = platform::kExitDone;
inline constexpr int kFileFailed = platform::kExitFailed;
inline constexpr int kBadUsage = platform::kExitBadUsage;

inline constexpr std::size_t kDescriptionMax = 60;  // what fenk's description prompt takes

struct Options {
  std::vector<std::string> files;
  bool raw = false;
  bool force = false;
  std::optional<std::int16_t> fullScale;
  std::optional<std::string> description;
  std::optional<int> scale;
  std::optional<ChannelChoice> channel;  // of an input with several
  PartChoice part;                       // --start and --length
  std::string inputFormat;
};

// Thrown for bad usage: the text follows "fenk-convert: ", then a pointer to --help.
struct UsageError {
  std::string text;
};
// Thrown when a file cannot be read or written: "fenk-convert: FILE: TEXT".
struct FileError {
  std::string file, text;
};

// Parses the command line into `o`; false when --help or --version was answered on
// standard output. Throws UsageError.
bool parseOptions(int argc, char** argv, Options& o);

}  // namespace fenk::convert
