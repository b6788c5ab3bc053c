// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden names of the files a save makes beside the user's: its staged files
// ".~TARGET.<pid>.<n>", the journal of a commit ".~TARGET.commit" and that journal's
// own staged file ".~TARGET.commit.<pid>.<n>". <n> is a number nobody can guess, and
// every such file is created only where no file or link stands (O_CREAT | O_EXCL |
// O_NOFOLLOW), so a name planted ahead of a save never redirects its writes: at worst
// the next number is tried. docs/file-formats.md says which of these files fenk
// finishes, removes or leaves alone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk::platform {

class HostFiles;

inline constexpr std::string_view kJournalSuffix = ".commit";

// The name of the journal that commits the files whose first target is `targetName`.
std::string journalName(std::string_view targetName);
bool isJournalName(std::string_view name);

// The process that made the hidden file `name`, when the name has the form of a staged
// file or of a journal's staged file (TARGET not empty and not beginning with a point),
// or of the ".~TARGET.commit.<pid>" that earlier versions wrote a journal under; 0 for
// every other name, journals included.
pid_t writerOf(std::string_view name);

// A number of nine digits without a leading zero, from the host's source of
// unpredictable numbers; when that fails, from the clock, the process and a count of
// the calls, so that two calls never give one number in a row.
std::uint32_t unguessableNumber(HostFiles& host);

// Creates a new, empty staged file for the target named `targetName` in the folder
// `folder`, open for writing, and names it in `temp`: the descriptor, or the negated
// host error (when every one of 16 unguessable names was taken, −EEXIST).
int createStagedFile(HostFiles& host, const std::string& folder, std::string_view targetName,
                     std::string& temp);

}  // namespace fenk::platform
