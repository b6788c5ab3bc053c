// The temporary file of a staged save, made beside the file it replaces.
#include "platform/storage/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/storage/dos_names.h"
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

// Gives the new file the owner and group of the file it replaces, as far as the user
// may: root both, anyone else the group when a member of it (otherwise it keeps the
// user's). A refusal leaves the new file's own.
void takeOwner(HostFiles& host, int fd, const struct stat& old) {
  const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
  if (owner == static_cast<uid_t>(-1) && old.st_gid == ::getegid()) return;
  host.fchown(fd, owner, old.st_gid);
}

}  // namespace

StagedOpen openStagedFile(HostFiles& host, const ResolvedName& target, unsigned& counter) {
  std::string replaced = target.path;
  if (target.exists) {
    if (const int e = followLinks(host, target.path, replaced)) return hostFailure(e);
  }
  struct stat old {};
  const bool exists = host.lstat(replaced, old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    StagedOpen r;
    r.failure = err::kPathFileAccess;
    r.reason = "not an ordinary file";
    return r;
  }
  if (exists) {
    const int probe = host.open(replaced, O_WRONLY, 0);
    if (probe < 0) return hostFailure(-probe);
    host.close(probe);
  }
  const std::string folder = replaced == target.path ? target.directory : dirName(replaced);
  const std::string stem =
      std::string(kHiddenPrefix) + baseName(replaced) + "." + std::to_string(::getpid()) + ".";
  int fd = -EEXIST;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd == -EEXIST; ++attempt) {
    temp = joinPath(folder, stem + std::to_string(counter++));
    fd = host.open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
  }
  if (fd < 0) {
    // A file that cannot be created because its folder is missing is 76.
    StagedOpen r = hostFailure(-fd);
    if (-fd == ENOENT) r.failure = err::kPathNotFound;
    return r;
  }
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
