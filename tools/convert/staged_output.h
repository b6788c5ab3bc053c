// SPDX-License-Identifier: GPL-3.0-or-later
// An output file of fenk-convert other than a pair (a pair goes through the program's
// own save): written by its writer under a hidden temporary name beside it, then put
// in place by the platform's staged commit (platform/storage/staged_commit.h), so that
// a crash leaves either the old file or the whole new one.
//
// The temporary file is a platform::StagedTempFile (platform/storage/staged_temp.h):
// created only where no file or link stands, under a name no one can guess, under the
// folder's save lock, and SIGINT, SIGTERM and SIGHUP remove it.
// What a run killed outright left in the folder, its temporary file and libzip's beside
// it, is removed by the next run that writes there, as the program removes its own.
#pragma once

#include <string>

#include "platform/storage/folder_lock.h"
#include "platform/storage/staged_temp.h"

namespace fenk::convert {

class StagedOutput {
 public:
  // Takes the folder's save lock (waiting for a save of fenk's there, as fenk's saves
  // wait), removes the leftovers of runs that are gone from the target's folder, then
  // creates the temporary file; ok() tells whether that worked.
  explicit StagedOutput(const std::string& target);
  // Removes the temporary file unless it was committed.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // False with the reason ("cannot write it: …") when no temporary file could be made.
  bool ok(std::string& error) const;
  // The host path to write the output to.
  const std::string& temp() const { return temp_; }

  // Flushes the temporary file and puts it under the target's name, then flushes the
  // folder: over an existing file only when `replace`, otherwise only while the name
  // is free. False with `error` set ("exists (--force replaces it)", "cannot write it:
  // …") when that fails; the temporary file is gone either way.
  bool commit(bool replace, std::string& error);

 private:
  std::string temp_;
  platform::StagedTempFile staged_;  // holds the folder's lock until its commit or end
  int createErrno_ = 0;
};

// Removes from `folder` what runs that are gone left there: the program's staged files
// and journals (platform::finishInterruptedCommits) and the temporary files libzip
// makes beside a staged session, ".~NAME.<pid>.<n>.XXXXXX". `held` is the folder's
// lock when the caller holds it.
void removeLeftovers(const std::string& folder, const platform::FolderLock* held = nullptr);

}  // namespace fenk::convert
