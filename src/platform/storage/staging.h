// SPDX-License-Identifier: GPL-3.0-or-later
// The one way fenk and its companion tools write a file: a staged save. Every writer
// goes through it: the waveform pair and its journal, the configuration, exports,
// screenshots, the first start's copy of the examples, fenk-convert's and
// fenk-printview's outputs; printer files, which jobs are appended to, go through
// AppendedFile beside it.
//
// A Staging writes each new file under a hidden temporary name beside the file it
// replaces (staged_file.h, under a name nobody can guess: staged_names.h), flushes it,
// and only when every file of the save is complete puts them in place (staged_commit.h:
// one rename, or a journal and its renames), so that a crash at any moment leaves
// either every old file or every new one. A host that keeps its files beyond the run
// elsewhere keeps them first, all or none, and the commit waits for it
// (HostFiles::keepCommitted). The folder's save lock (folder_lock.h) is
// held from the first file's open to the commit or the discard, so two saves in one
// folder never mix. ESC or a failure discards: the temporary files are removed and the
// folder is as it was. In the companion tools a quit signal removes them too
// (quit_signals.h); the program's quit signals take the ESC path.
//
// docs/file-formats.md ("Saving without losing the old file") holds the rules in
// words: which links are followed, which journals are finished, which temporary files
// are removed or left alone.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/staged_commit.h"
#include "platform/storage/staged_file.h"

namespace fenk::platform {

struct ResolvedName;

// How a commit puts its files in place: over the files they replace, or only under a
// name that is still free (never over a file that appeared there meanwhile). For a
// whole file (saveWholeFile) also: over the file it replaces, or, when a device or a
// FIFO stands under the name, straight into that (a script's shot into a pipe).
enum class Placement { Replace, FreeName, ReplaceOrStream };

class Staging {
 public:
  explicit Staging(HostFiles& host = systemHostFiles()) : host_(&host) {}
  // Discards what was not committed.
  ~Staging() { discard(); }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Every later call goes through `host`; only between saves.
  void useHostFiles(HostFiles& host) { host_ = &host; }
  HostFiles& host() const { return *host_; }

  // A new, empty staged file for `target`, open for writing (its descriptor is the
  // caller's until closed()). The first file of a save takes the folder's lock,
  // waiting for another save there, unless a wait for that folder's lock has run out
  // before: then it is tried once, without waiting. A failure spoils the save.
  StagedOpen open(const ResolvedName& target);
  // The writer has closed the staged file `names`: `whole` when every byte reached it
  // and it was flushed and closed without a fault. One that is not whole is removed
  // and spoils the save.
  void closed(const StagedRename& names, bool whole);
  // Writes `bytes` to the staged file `file` just opened, flushes and closes it
  // (closed()); 0 or the host error.
  int writeWhole(const StagedOpen& file, std::string_view bytes);
  // Spoils the save: its commit discards.
  void spoil() { spoiled_ = true; }
  bool spoiled() const { return spoiled_; }

  // Puts every staged file in place, or discards them all when the save is spoiled
  // (a failure with number 0 then). The quit signals wait meanwhile. The lock is
  // given up either way.
  CommitFailure commit(Placement how = Placement::Replace);
  // Removes every staged file and gives the lock up; never fails.
  void discard();

  // The lock the save holds, for a look at its folder under it.
  const FolderLock& folderLock() const { return lock_; }

 private:
  struct Staged {
    StagedRename names;
    int quitMark = -1;  // quit_signals.h
  };
  void forget(Staged& file, bool remove);

  HostFiles* host_;
  FolderLock lock_;
  std::vector<Staged> open_;      // opened, not yet closed
  std::vector<Staged> complete_;  // closed whole
  bool spoiled_ = false;
  // Folders whose lock was still held when a wait for it ran out.
  std::vector<std::pair<dev_t, ino_t>> timedOut_;
};

// `bytes` saved whole as the file `path` (a host path) through one Staging: 0 when they
// stand under it, otherwise the host error (errno), or EPERM when the save was refused
// (`reason` then says why). With Placement::FreeName an existing file is never
// replaced: EEXIST when the name is taken.
int saveWholeFile(HostFiles& host, const std::string& path, std::string_view bytes, Placement how,
                  std::string* reason = nullptr);

// A printer's file route, which each job is appended to. It is opened only where a save
// would write: no link that another user planted is followed, wherever it stands in
// the path, and a file that another user planted in a shared folder, or one that has
// other names (hard links), is refused. A job that cannot be written whole is taken
// back: the file is left as it was before the job, and one the job made is removed.
class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile() { close(); }
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  // Opens `path` through `host` for a job, creating it when missing, the descriptor
  // non-blocking: 0, the negated host error, or kRefused with the reason in `reason`.
  int open(HostFiles& host, const std::string& path, std::string& reason);
  static constexpr int kRefused = 1;
  int fd() const { return fd_; }
  // The job failed: on close the file goes back to what it was before the job.
  void takeBack() { takeBack_ = true; }
  // Ends the job: flushes the file (0 or the host error), or takes the job back; a
  // job whose flush or close fails is taken back too.
  int close();

 private:
  void takeBackJob();

  HostFiles* host_ = nullptr;
  int fd_ = -1;
  std::string path_;
  std::int64_t sizeBefore_ = 0;
  bool made_ = false;
  bool takeBack_ = false;
};

}  // namespace fenk::platform
