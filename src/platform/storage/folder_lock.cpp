// SPDX-License-Identifier: GPL-3.0-or-later
// The advisory lock of a folder's saves.
#include "platform/storage/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/storage/host_files.h"

namespace fenk::platform {

// Takes, releases and compares folder locks, knowing a folder by its device and inode numbers so
// that different spellings of a path agree. lockFolder fills `lock` only when it returns 0 and
// closes its descriptor on each failure after the open.
int lockFolder(HostFiles& host, const std::string& folder, int wait_ms, FolderLock& lock) {
  struct stat dir {};
  if (const int r = host.stat(folder, dir); r < 0) return -r;
  const int fd = host.open(folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd == -EACCES) {
    lock = {-1, true, dir.st_dev, dir.st_ino};
    return 0;
  }
  if (fd < 0) return -fd;
  // The path may have come to name another folder since the stat, so the recorded identity is
  // taken from the descriptor that carries the lock.
  struct stat opened {};
  if (const int r = host.fstat(fd, opened); r < 0) {
    host.close(fd);
    return -r;
  }
  if (const int r = host.lockFile(fd, wait_ms); r < 0) {
    host.close(fd);
    return -r;
  }
  lock = {fd, true, opened.st_dev, opened.st_ino};
  return 0;
}

void unlockFolder(HostFiles& host, FolderLock& lock) {
  // Closing the descriptor is what releases the lock.
  if (lock.fd >= 0) host.close(lock.fd);
  lock = {};
}

bool locksFolder(HostFiles& host, const FolderLock& lock, const std::string& folder) {
  struct stat st {};
  return lock.held() && host.stat(folder, st) == 0 && st.st_dev == lock.device &&
         st.st_ino == lock.folder;
}

bool sameFolder(HostFiles& host, const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (host.stat(a, sa) != 0 || host.stat(b, sb) != 0) return a == b;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace fenk::platform
