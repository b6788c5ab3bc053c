// The options every Linux program takes, beside the DOS command line: --help (-h) and
// --version (-V). Only these exact words are options; every other text on the command
// line stays the DOS command line, as it always was.
#pragma once

#include <string>
#include <vector>

namespace fenk::app {

enum class CommandOption { none, help, version };

// The option of the first word of the command line that is exactly one of the four
// option words, or none. Unknown options are not refused (the DOS command line takes
// any text), and "--help" among other words still asks for the help.
CommandOption commandOption(const std::vector<std::string>& words);

// The usage text for --help: the command line, the settings, the keys in brief, where
// the files go and the exit statuses.
std::string helpText();

// "fenk " and the version, for --version.
std::string versionText();

}  // namespace fenk::app
