// SPDX-License-Identifier: GPL-3.0-or-later
// The staged save every writer uses, and the printer files jobs are appended to.
#include "platform/storage/staging.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/quit_signals.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/host_paths.h"

namespace fenk::platform {

// Carries a save from staged files to files in place, and appends jobs that can be undone. `open`
// lists a file in `open_`, `closed` moves it to `complete_` or removes it, and `commit` puts the
// complete ones in place; one failure sets `spoiled_`, which turns the commit into a discard. The
// folder lock taken through `open` is given up by `commit` or `discard`. `saveWholeFile` runs that
// sequence for one file, while `AppendedFile` writes in place and keeps the old size for `close`
// to return to.
StagedOpen Staging::open(const ResolvedName& target) {
  int wait_ms = kSaveLockWait_ms;
  // Folders are compared by device and inode, so another spelling of the same path still finds the
  // earlier timeout.
  if (!lock_.held() && !timedOut_.empty()) {
    struct stat folder {};
    if (host_->stat(target.directory, folder) == 0 &&
        std::find(timedOut_.begin(), timedOut_.end(), std::pair{folder.st_dev, folder.st_ino}) !=
            timedOut_.end())
      wait_ms = 0;
  }
  bool timedOut = false;
  StagedOpen r = openStagedFile(*host_, target, lock_, wait_ms, timedOut);
  if (timedOut) {
    struct stat folder {};
    if (host_->stat(target.directory, folder) == 0)
      timedOut_.emplace_back(folder.st_dev, folder.st_ino);
  }
  if (r.fd < 0) {
    spoiled_ = true;
    return r;
  }
  open_.push_back({r.names, r.quitMark});
  return r;
}

// The unlink comes before the mark is taken back, so a quit signal in between still finds the
// temporary file marked. The lists are left to the caller.
void Staging::forget(Staged& file, bool remove) {
  if (remove) host_->unlink(file.names.temp);
  keepOnQuit(file.quitMark);
  file.quitMark = -1;
}

// A temporary name that is not in `open_`, such as one reported twice, is ignored and spoils
// nothing.
void Staging::closed(const StagedRename& names, bool whole) {
  const auto it = std::find_if(open_.begin(), open_.end(),
                               [&](const Staged& f) { return f.names.temp == names.temp; });
  if (it == open_.end()) return;
  Staged file = *it;
  open_.erase(it);
  if (whole) {
    complete_.push_back(file);
    return;
  }
  forget(file, true);
  spoiled_ = true;
}

// Flush and close run even after a failed write, so the descriptor is given back either way. The
// first error wins: ENOSPC from the write is returned even when the close then reports EIO.
int Staging::writeWhole(const StagedOpen& file, std::string_view bytes) {
  std::int64_t offset = 0;
  int e = writeAll(*host_, file.fd, bytes.data(), bytes.size(), offset);
  if (const int synced = host_->fsync(file.fd); e == 0 && synced < 0) e = -synced;
  if (const int shut = host_->close(file.fd); e == 0 && shut < 0) e = -shut;
  closed(file.names, e == 0);
  return e;
}

CommitFailure Staging::commit(Placement how) {
  // A file still open, or no file at all, ends like a spoiled save. The result has number 0 as on
  // success, and `discard` clears `spoiled_`, so a caller that must tell them apart asks
  // `spoiled()` first.
  if (spoiled_ || !open_.empty() || complete_.empty()) {
    discard();
    return {};
  }
  std::vector<StagedRename> renames;
  for (const Staged& f : complete_) renames.push_back(f.names);
  CommitFailure f;
  {
    // A quit signal in a tool removes what is marked: it waits until the files are
    // renamed, or removed by a failing commit, and their marks taken back.
    const QuitSignalsHeld held;
    f = how == Placement::FreeName && renames.size() == 1 ? commitUnderFreeName(*host_, renames[0])
                                                          : commitRenames(*host_, renames);
    for (Staged& file : complete_) forget(file, false);
  }
  complete_.clear();
  unlockFolder(*host_, lock_);
  return f;
}

void Staging::discard() {
  for (Staged& f : open_) forget(f, true);
  for (Staged& f : complete_) forget(f, true);
  open_.clear();
  complete_.clear();
  // Cleared so that the same object can start another save.
  spoiled_ = false;
  unlockFolder(*host_, lock_);
}

namespace {

// Writes `bytes` into the device or FIFO `path`, as it takes them; 0 or the host error.
int streamInto(HostFiles& host, const std::string& path, std::string_view bytes) {
  const int fd = host.open(path, O_WRONLY | O_NOCTTY, 0);
  if (fd < 0) return -fd;
  int e = 0;
  for (std::size_t done = 0; e == 0 && done < bytes.size();) {
    const std::int64_t n = host.write(fd, bytes.data() + done, bytes.size() - done);
    // A write that takes nothing becomes EIO, as the loop would otherwise never advance. Short
    // writes go on at `done`: 10 bytes taken as 4 and then 6 need two rounds.
    if (n <= 0) e = n < 0 ? static_cast<int>(-n) : EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (const int r = host.close(fd); r < 0 && e == 0) e = -r;
  return e;
}

}  // namespace

int saveWholeFile(HostFiles& host, const std::string& path, std::string_view bytes, Placement how,
                  std::string* reason) {
  struct stat st {};
  // `lstat` counts a dangling link as existing, so FreeName refuses it; the `stat` below follows
  // links, so a link to a FIFO is streamed into.
  const bool exists = host.lstat(path, st) == 0;
  if (exists && how == Placement::FreeName) return EEXIST;
  if (exists && how == Placement::ReplaceOrStream && host.stat(path, st) == 0 &&
      (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
    return streamInto(host, path, bytes);
  ResolvedName target;
  target.path = path;
  target.directory = dirName(path);
  target.exists = exists;
  Staging staging(host);
  const StagedOpen file = staging.open(target);
  if (file.fd < 0) {
    if (reason != nullptr) *reason = file.reason;
    return file.hostErrno != 0 ? file.hostErrno : EPERM;
  }
  if (const int e = staging.writeWhole(file, bytes)) {
    staging.discard();
    return e;
  }
  const CommitFailure put = staging.commit(how);
  if (put.number == 0) return 0;
  if (reason != nullptr) *reason = put.reason;
  return put.hostErrno != 0 ? put.hostErrno : EPERM;
}

int AppendedFile::open(HostFiles& host, const std::string& path, std::string& reason) {
  close();
  host_ = &host;
  std::string file;
  if (const int e = followLinks(host, path, file); e == kPlantedLink) {
    reason = std::string(kPlantedLinkReason);
    return kRefused;
  } else if (e != 0) {
    return -e;
  }
  // Made here only where no file or link stands; otherwise the one standing, never
  // through a link that took its place meanwhile.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  int fd = host.open(file, kFlags | O_CREAT | O_EXCL, 0666);
  // Exclusive creation proves that this job made the file, which decides between unlinking and
  // truncating in `takeBackJob`.
  made_ = fd >= 0;
  if (fd == -EEXIST) fd = host.open(file, kFlags, 0);
  if (fd == -ELOOP) {
    reason = "a link took the file's place: it is not followed";
    return kRefused;
  }
  if (fd < 0) return fd;
  struct stat st {};
  if (const int r = host.fstat(fd, st); r < 0) {
    host.close(fd);
    return r;
  }
  // `reason` must come in empty: for a regular file that stood here before, any text in it counts
  // as a refusal.
  if (S_ISREG(st.st_mode) && !made_) {
    if (st.st_nlink > 1) reason = "the file has other names (hard links): it is not written to";
    if (isPlantedEntry(host, file, st))
      reason = "another user's file in a shared folder: it is not written to";
    if (!reason.empty()) {
      host.close(fd);
      return kRefused;
    }
  }
  fd_ = fd;
  path_ = file;
  sizeBefore_ = st.st_size;
  takeBack_ = false;
  return 0;
}

int AppendedFile::close() {
  if (fd_ < 0) return 0;
  int e = 0;
  if (!takeBack_) {
    // EINVAL is what `fsync` gives for a descriptor that cannot be synced, such as a FIFO, so it
    // does not fail the job.
    if (const int r = host_->fsync(fd_); r < 0 && r != -EINVAL) e = -r;
  }
  // Done before the close, because truncating needs the open descriptor.
  if (takeBack_ || e != 0) takeBackJob();
  if (const int r = host_->close(fd_); r < 0 && e == 0) {
    e = -r;
    // The bytes may not have reached the file: the job is taken back by the file's name.
    fd_ = host_->open(path_, O_WRONLY | O_NOFOLLOW, 0);
    // A file the job made is removed by name, so that works even when reopening failed.
    if (fd_ >= 0 || made_) takeBackJob();
    if (fd_ >= 0) host_->close(fd_);
  }
  fd_ = -1;
  made_ = takeBack_ = false;
  return e;
}

void AppendedFile::takeBackJob() {
  if (made_) {
    host_->unlink(path_);
  } else {
    // A file of 500 bytes that grew to 700 is cut back to 500.
    host_->truncate(fd_, sizeBefore_);
  }
}

}  // namespace fenk::platform
