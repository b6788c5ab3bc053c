// SPDX-License-Identifier: GPL-3.0-or-later
// The options every Linux program takes, beside the DOS command line: --help (-h) and
// --version (-V), the two ways into a waveform from outside: --open NAME and the
// desktop's --desktop [FILE], and the owner's trial of the ports, --port-check. Only
// these exact words are options; every other text on the command line stays the DOS
// command line, as it always was. The wording of usage errors and of --version, which
// the companion commands share, is platform/command_texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenk::app {

enum class CommandOption { none, help, version, portCheck };

// The option of the first word of the command line that is exactly one of the option
// words --help, -h, --version, -V and --port-check, or none. Unknown options are not
// refused (the DOS command line takes any text), and "--help" among other words still
// asks for the help.
CommandOption commandOption(const std::vector<std::string>& words);

// What the start takes out of the command line besides the DOS command line.
struct StartOptions {
  // --open NAME, --open=NAME, or the file after --desktop: the pair to load at start.
  std::string openPath;
  // --desktop: started from the desktop's menu, so the work folder is ~/FENK unless
  // FENK_HOME_FOLDER names one.
  bool desktop = false;
  // Every other word, in order: the DOS command line.
  std::vector<std::string> dosWords;
};

// Takes --open and --desktop out of the words. --desktop takes the next word as its file
// when that is a path with a '/' in it (a desktop hands over whole paths); any other
// word after it stays DOS text. False with the problem for a usage error when --open
// has no name or a pair is named twice.
bool parseStartOptions(const std::vector<std::string>& words, StartOptions& options,
                       std::string& problem);

// The pair an --open path names: the folder to start in and the name L is given. NAME,
// NAME.DSC and NAME.WAV (either case) name one pair.
struct PairToOpen {
  std::string folder;  // "." for a name without a folder
  std::string name;    // the name as typed at L's prompt
};

// Splits the path; false with the reason when L could not be given its name: an empty
// name, one longer than the 8 characters L's prompt takes, or one with a character a
// key cannot type there (a control byte, a backslash, a leading point, a character
// beyond ASCII that code page 437 lacks or a name that is not UTF-8). A UTF-8 name is
// given as its code page 437 characters, as they are typed.
bool pairToOpen(const std::string& path, PairToOpen& pair, std::string& reason);

// The keys that load the pair as a user would: L, the name, ENTER.
std::vector<std::string> keysToLoad(const PairToOpen& pair);

// The usage text for --help: the command line, the settings, the keys in brief, where
// the files go and the exit statuses.
std::string helpText();

}  // namespace fenk::app
