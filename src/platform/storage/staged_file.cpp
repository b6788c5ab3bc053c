// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary file of a staged save, made beside the file it replaces.
#include "platform/storage/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/diagnostics.h"
#include "platform/errors.h"
#include "platform/quit_signals.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_names.h"

namespace fenk::platform {

namespace {

// The folder as a message names it: the current one by its path.
std::string folderName(HostFiles& host, const std::string& folder) {
  return folder == "." ? host.currentFolder().value_or(folder) : folder;
}

StagedOpen hostFailure(int e) {
  StagedOpen r;
  r.failure = failureForErrno(e);
  r.hostErrno = e;
  return r;
}

// A save refused for a reason of the program's own: "Path/File access error", as for
// a target that is no ordinary file.
StagedOpen refused(std::string why) {
  StagedOpen r;
  r.failure = err::kPathFileAccess;
  r.reason = std::move(why);
  return r;
}

// A file that cannot be created because its folder is missing is 76; one the folder
// does not let the user create says so of the folder, the one cause of every file
// staged there.
StagedOpen createFailure(HostFiles& host, int e, const std::string& folder) {
  StagedOpen r = hostFailure(e);
  if (e == ENOENT) r.failure = err::kPathNotFound;
  if (e == EACCES || e == EPERM || e == EROFS)
    r.reason = "cannot create a file in the folder " + shownValue(folderName(host, folder)) + ": " +
               std::strerror(e);
  return r;
}

// Takes the staging's lock for `folder`, or checks that the one it holds is that
// folder's.
StagedOpen lockStaging(HostFiles& host, const std::string& folder, FolderLock& lock, int wait_ms,
                       bool& timedOut) {
  if (lock.held()) {
    if (locksFolder(host, lock, folder)) return {};
    return refused("the files saved together would lie in two folders");
  }
  const int e = lockFolder(host, folder, wait_ms, lock);
  if (e == EWOULDBLOCK) {
    timedOut = true;
    const std::string holder = lockHolder(host, folder);
    return refused("another fenk or program holds the save lock of the folder " +
                   shownValue(folderName(host, folder)) +
                   (holder.empty() ? "" : " (" + holder + ")"));
  }
  if (e != 0) return createFailure(host, e, folder);
  // Under the lock: what saves in this folder that a crash cut short left is finished or
  // removed before this one adds its own.
  finishInterruptedCommits(host, folder, &lock);
  return {};
}

// Gives the new file the owner and group of the file it replaces, as far as the user
// may: root both, anyone else the group when a member of it (otherwise it keeps the
// user's). A refusal leaves the new file's own.
void takeOwner(HostFiles& host, int fd, const struct stat& old) {
  const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
  if (owner == static_cast<uid_t>(-1) && old.st_gid == ::getegid()) return;
  host.fchown(fd, owner, old.st_gid);
}

// Why the existing `path` may not be replaced, or empty when it may. In a shared sticky
// folder only the file's owner, the folder's owner and root may rename over it.
std::string whyNotReplaced(HostFiles& host, const std::string& path, const struct stat& old) {
  if (!S_ISREG(old.st_mode)) return "not an ordinary file";
  if (::geteuid() != 0 && isPlantedEntry(host, path, old))
    return "another user's file in a shared folder, which only they may replace";
  return {};
}

}  // namespace

StagedOpen openStagedFile(HostFiles& host, const ResolvedName& target, FolderLock& lock,
                          int lockWait_ms, bool& lockTimedOut) {
  std::string replaced = target.path;
  if (const int e = followLinks(host, target.path, replaced); e == kPlantedLink) {
    return refused(std::string(kPlantedLinkReason));
  } else if (e != 0) {
    return hostFailure(e);
  }
  const std::string folder = replaced == target.path ? target.directory : dirName(replaced);
  // Looked at before the lock too: no lock is taken for a device.
  struct stat old {};
  bool exists = host.lstat(replaced, old) == 0;
  if (exists)
    if (std::string why = whyNotReplaced(host, replaced, old); !why.empty()) return refused(why);
  if (StagedOpen r = lockStaging(host, folder, lock, lockWait_ms, lockTimedOut); r.failure != 0)
    return r;
  exists = host.lstat(replaced, old) == 0;  // as another save may have left it
  if (exists) {
    if (std::string why = whyNotReplaced(host, replaced, old); !why.empty()) return refused(why);
    const int probe = host.open(replaced, O_WRONLY | O_NOFOLLOW, 0);
    if (probe < 0) return hostFailure(-probe);
    host.close(probe);
  }
  std::string temp;
  int fd = -1, mark = -1;
  {
    const QuitSignalsHeld held;  // no signal between the file's making and its mark
    fd = createStagedFile(host, folder, baseName(replaced), temp);
    if (fd >= 0) mark = removeOnQuit(temp);
  }
  if (fd < 0) return createFailure(host, -fd, folder);
  if (exists) {
    takeOwner(host, fd, old);
    host.fchmod(fd, old.st_mode & 07777);
  }
  StagedOpen r;
  r.fd = fd;
  r.names = {temp, replaced, folder};
  r.quitMark = mark;
  return r;
}

}  // namespace fenk::platform
