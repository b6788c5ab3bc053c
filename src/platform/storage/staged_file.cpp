// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary file of a staged save, made beside the file it replaces.
#include "platform/storage/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"

namespace fenk::platform {

namespace {

StagedOpen hostFailure(int e) {
  StagedOpen r;
  r.failure = failureForErrno(e);
  r.hostErrno = e;
  return r;
}

// A save refused for a reason of the program's own: "Path/File access error", as for
// a target that is no ordinary file.
StagedOpen refused(std::string_view why) {
  StagedOpen r;
  r.failure = err::kPathFileAccess;
  r.reason = why;
  return r;
}

// A file that cannot be created because its folder is missing is 76.
StagedOpen createFailure(int e) {
  StagedOpen r = hostFailure(e);
  if (e == ENOENT) r.failure = err::kPathNotFound;
  return r;
}

// Takes the staging's lock for `folder`, or checks that the one it holds is that
// folder's.
StagedOpen lockStaging(HostFiles& host, const std::string& folder, const std::string& name,
                       FolderLock& lock) {
  if (lock.held()) {
    if (locksFolder(host, lock, folder)) return {};
    return refused("the files saved together would lie in two folders");
  }
  const int e = lockFolder(host, folder, kSaveLockWait_ms, lock);
  if (e == EWOULDBLOCK) return refused("another fenk is saving in this folder");
  if (e != 0) return createFailure(e);
  finishInterruptedCommitOf(host, folder, name, &lock);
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

}  // namespace

StagedOpen openStagedFile(HostFiles& host, const ResolvedName& target, unsigned& counter,
                          FolderLock& lock) {
  std::string replaced = target.path;
  if (target.exists) {
    const int e = followLinks(host, target.path, replaced);
    if (e == kPlantedLink) return refused("a link that another user put in a shared folder");
    if (e != 0) return hostFailure(e);
  }
  const std::string folder = replaced == target.path ? target.directory : dirName(replaced);
  // Looked at before the lock too: no lock file is made beside a device.
  struct stat old {};
  bool exists = host.lstat(replaced, old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return refused("not an ordinary file");
  if (StagedOpen r = lockStaging(host, folder, baseName(replaced), lock); r.failure != 0) return r;
  exists = host.lstat(replaced, old) == 0;  // as another save may have left it
  if (exists && !S_ISREG(old.st_mode)) return refused("not an ordinary file");
  if (exists) {
    const int probe = host.open(replaced, O_WRONLY, 0);
    if (probe < 0) return hostFailure(-probe);
    host.close(probe);
  }
  const std::string stem =
      std::string(kHiddenPrefix) + baseName(replaced) + "." + std::to_string(::getpid()) + ".";
  int fd = -EEXIST;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd == -EEXIST; ++attempt) {
    temp = joinPath(folder, stem + std::to_string(counter++));
    fd = host.open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
  }
  if (fd < 0) return createFailure(-fd);
  if (exists) {
    takeOwner(host, fd, old);
    host.fchmod(fd, old.st_mode & 07777);
  }
  StagedOpen r;
  r.fd = fd;
  r.names = {temp, replaced, folder};
  return r;
}

}  // namespace fenk::platform
