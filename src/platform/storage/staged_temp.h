// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files of the companion tools' staged outputs, and their removal when a
// signal ends the run. A temporary file is named ".~TARGET.<pid>.<n>" beside its target,
// as the program names its own (staged_commit.h), so that the look at a folder that
// removes the leftovers of runs that are gone removes these too; but <n> is a number
// no one can guess, and the file is created only where no file or link stands, so
// that a link planted under the name never redirects the write.
#pragma once

#include <signal.h>

#include <string>

namespace fenk::platform {

// Creates a new temporary file for `target` in its folder, open for writing
// (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 less the umask), and names it in `temp`.
// The descriptor, or the negated host error.
int createStagedTemp(const std::string& target, std::string& temp);

// While a path is set, SIGINT, SIGTERM and SIGHUP remove that file and then end the
// process as the signal does by default. An empty path removes nothing. One path at a
// time, for the whole process; the handlers are put in place at the first call.
void removeOnQuitSignals(const std::string& temp);

// Holds SIGINT, SIGTERM and SIGHUP back while it exists, for the time a library writes
// temporary files of its own that no handler can name: a signal that comes meanwhile
// takes effect once they are renamed or removed.
class QuitSignalsHeld {
 public:
  QuitSignalsHeld();
  ~QuitSignalsHeld();
  QuitSignalsHeld(const QuitSignalsHeld&) = delete;
  QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

 private:
  sigset_t before_;  // the signal mask before
};

}  // namespace fenk::platform
