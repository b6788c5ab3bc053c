// SPDX-License-Identifier: GPL-3.0-or-later
// The folder fenk works in. Started from a shell, fenk keeps the folder it was started
// in; FENK_HOME_FOLDER names another one instead (the desktop menu's entry sets ~/FENK,
// so that a run from the menu does not land in the home folder or in /). That folder
// is made when it is missing, and a folder made so, or one that is there but empty,
// gets a copy of the example waveforms installed with the program. Each example is
// copied through a staged save (staging.h), so that a start cut short leaves it whole
// or not there. The copy is marked unfinished by a hidden file in the folder, which a
// new folder is made with (it is made under a hidden name with the mark in it, then
// renamed to its own) and which is removed once every example stands: each start that
// finds the mark copies what is missing. An example whose name the folder holds (in any case) is
// left alone, so a file the user has is never replaced; once the copy has finished, an example the
// user deletes stays gone. Every call goes through HostFiles.
#pragma once

#include <string>

#include "platform/storage/host_files.h"

namespace fenk::platform {

// Where the examples are installed: share/fenk/examples beside the program's bin
// folder (found from the running program, so that a moved or unpacked tree finds its
// own), or, for a program in its build folder, the examples folder beside it; empty
// when the running program cannot be found.
std::string examplesFolder(HostFiles& host = systemHostFiles());

// Makes `setting` (a leading "~/" or a lone "~" stands for $HOME) the current folder,
// making it and the folders above it first when they are missing, and copies into a
// folder made so, an empty one, or one whose copy is unfinished, the files of
// `examples` that it lacks. Returns false with a message that names `settingName`
// (where the folder came from) when the folder cannot be made or entered, or is no
// folder the host can have (a part beyond 255 bytes, a path beyond 4095, "~USER");
// nothing is made then. An example that cannot be copied is only reported on standard
// error.
bool enterWorkFolder(const std::string& setting, std::string& error,
                     HostFiles& host = systemHostFiles(),
                     const std::string& examples = examplesFolder(),
                     const std::string& settingName = "FENK_HOME_FOLDER");

}  // namespace fenk::platform
