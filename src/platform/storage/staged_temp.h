// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files of the companion tools' staged outputs, and their removal when a
// signal ends the run. A temporary file is named ".~TARGET.<pid>.<n>" beside its target,
// as the program names its own (staged_commit.h), so that the look at a folder that
// removes the leftovers of runs that are gone removes these too; but <n> is a number
// no one can guess, and the file is created only where no file or link stands, so
// that a link planted under the name never redirects the write.
//
// A StagedTempFile is made and committed under the save lock of its folder
// (folder_lock.h), as the program's saves are, so that no fenk takes it for a crash's
// leftover while it stands, whatever pid namespace either runs in.
#pragma once

#include <signal.h>

#include <string>

#include "platform/storage/folder_lock.h"
#include "platform/storage/staged_commit.h"

namespace fenk::platform {

// Creates a new temporary file for `target` in its folder, open for writing
// (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 less the umask), and names it in `temp`.
// The descriptor, or the negated host error.
int createStagedTemp(const std::string& target, std::string& temp);

// While a path is set, SIGINT, SIGTERM and SIGHUP remove that file and then end the
// process as the signal does by default. An empty path removes nothing. One path at a
// time, for the whole process; the handlers are put in place at the first call.
void removeOnQuitSignals(const std::string& temp);

// One staged output of a companion tool, from the making of its temporary file to its
// commit: the folder's save lock is held meanwhile and the quit signals remove the file.
class StagedTempFile {
 public:
  StagedTempFile() = default;
  // Removes the temporary file unless it was committed, and gives the lock up.
  ~StagedTempFile() { drop(); }
  StagedTempFile(const StagedTempFile&) = delete;
  StagedTempFile& operator=(const StagedTempFile&) = delete;

  // Takes the save lock of `folder`, waiting for a save there as the program's saves
  // wait. 0, or the host error: EWOULDBLOCK when another save held it all that time.
  int lock(const std::string& folder);
  // The lock taken, for a clean-up of the folder under it.
  const FolderLock& folderLock() const { return lock_; }
  // Creates the temporary file for `target`, in the folder locked, and has the quit
  // signals remove it: the descriptor (the caller's to close), or the negated host error.
  int create(const std::string& target);
  // The temporary file's host path; empty when there is none.
  const std::string& path() const { return temp_; }

  // Puts the complete, flushed temporary file under its target's name and flushes the
  // folder (commitRenames): over an existing file when `replace`, otherwise only while
  // the name is free (commitUnderFreeName). The temporary file is gone afterwards and
  // the lock given up, whatever the outcome.
  CommitFailure commit(bool replace);
  // Removes the temporary file, if there is one, and gives the lock up.
  void drop();

 private:
  FolderLock lock_;
  std::string target_, temp_;
};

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
