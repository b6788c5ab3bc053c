// The folder fenk works in. Started from a shell, fenk keeps the folder it was started
// in; FENK_HOME_FOLDER names another one instead (the desktop menu's entry sets ~/FENK,
// so that a run from the menu does not land in the home folder or in /). That folder
// is made when it is missing, and a folder made so gets a copy of the example
// waveforms installed with the program.
#pragma once

#include <filesystem>
#include <string>

namespace fenk::platform {

// Makes `setting` (a leading "~/" or a lone "~" stands for $HOME) the current folder,
// making it first when it is missing and then copying the examples into it. Returns
// false with a message when the folder cannot be made or entered; a failed copy of an
// example is only reported on standard error.
bool enterWorkFolder(const std::string& setting, std::string& error);

// Where the examples are installed: share/fenk/examples beside the program's bin
// folder (found from the running program, so that a moved or unpacked tree finds its
// own), or, for a program in its build folder, the examples folder beside it.
std::filesystem::path examplesFolder();

}  // namespace fenk::platform
