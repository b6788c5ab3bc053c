// SPDX-License-Identifier: GPL-3.0-or-later
// A new file written whole through a staged file.
#include "platform/storage/new_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/storage/dos_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_file.h"

namespace fenk::platform {

namespace {

int writeStaged(HostFiles& host, const ResolvedName& target, unsigned& counter, FolderLock& lock,
                std::string_view bytes) {
  const StagedOpen staged = openStagedFile(host, target, counter, lock);
  if (staged.fd < 0) return staged.hostErrno != 0 ? staged.hostErrno : EEXIST;
  std::int64_t offset = 0;
  int e = writeAll(host, staged.fd, bytes.data(), bytes.size(), offset);
  if (const int synced = host.fsync(staged.fd); e == 0 && synced < 0) e = -synced;
  if (const int closed = host.close(staged.fd); e == 0 && closed < 0) e = -closed;
  if (e != 0) {
    host.unlink(staged.names.temp);
    return e;
  }
  const CommitFailure put = commitUnderFreeName(host, staged.names);
  if (put.number == 0) return 0;
  return put.hostErrno != 0 ? put.hostErrno : EIO;
}

}  // namespace

int writeNewFile(HostFiles& host, const std::string& path, std::string_view bytes) {
  struct stat st {};
  if (host.lstat(path, st) == 0) return EEXIST;
  ResolvedName target;
  target.path = path;
  target.directory = dirName(path);
  unsigned counter = 0;
  // The folder's save lock, held until the file has its name, keeps another fenk's
  // clean-up from taking the temporary file for a crash's leftovers.
  FolderLock lock;
  const int e = writeStaged(host, target, counter, lock, bytes);
  unlockFolder(host, lock);
  return e;
}

}  // namespace fenk::platform
