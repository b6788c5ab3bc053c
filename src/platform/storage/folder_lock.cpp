// SPDX-License-Identifier: GPL-3.0-or-later
// The advisory lock of a folder's saves.
#include "platform/storage/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/storage/host_files.h"

namespace fenk::platform {

// Keeps saves in one folder apart with an flock on the folder's own descriptor, and remembers that
// folder by device and inode number, so later checks compare identity rather than spelling. A
// FolderLock starts empty, is filled by lockFolder, can then be checked by locksFolder, and is
// emptied by unlockFolder, whose close ends the lock. Host calls report −errno; lockFolder turns
// that into a positive error and leaves the lock untouched on failure. lockHolder finds a folder's
// holder in the host's table by the same two numbers.
int lockFolder(HostFiles& host, const std::string& folder, int wait_ms, FolderLock& lock) {
  struct stat dir {};
  if (const int r = host.stat(folder, dir); r < 0) return -r;
  const int fd = host.open(folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd == -EACCES) {
    // The first stat supplies the identity here, as there is no descriptor to ask.
    lock = {-1, true, dir.st_dev, dir.st_ino};
    return 0;
  }
  if (fd < 0) return -fd;
  struct stat opened {};
  if (const int r = host.fstat(fd, opened); r < 0) {
    host.close(fd);
    return -r;
  }
  if (const int r = host.lockFile(fd, wait_ms); r < 0) {
    host.close(fd);
    return -r;
  }
  // The numbers come from the descriptor, since the path may have come to name another folder
  // between the stat and the open.
  lock = {fd, true, opened.st_dev, opened.st_ino};
  return 0;
}

void unlockFolder(HostFiles& host, FolderLock& lock) {
  if (lock.fd >= 0) host.close(lock.fd);
  lock = {};
}

bool locksFolder(HostFiles& host, const FolderLock& lock, const std::string& folder) {
  struct stat st {};
  return lock.held() && host.stat(folder, st) == 0 && st.st_dev == lock.device &&
         st.st_ino == lock.folder;
}

namespace {

// The whole of a small host file such as /proc/locks; empty when it cannot be read.
std::string smallFile(HostFiles& host, const std::string& path) {
  const int fd = host.open(path, O_RDONLY, 0);
  if (fd < 0) return {};
  std::string text;
  bool longer = false;
  // Not read as a regular file: /proc can return a short read before its end.
  readBounded(host, fd, text, std::size_t{1} << 20, false, longer);
  host.close(fd);
  return text;
}

}  // namespace

std::string lockHolder(HostFiles& host, const std::string& folder) {
  struct stat dir {};
  if (host.stat(folder, dir) != 0) return {};
  // A line of the table: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device
  // as major and minor number in hexadecimal and the inode in decimal.
  char device[64];
  // The spaces at both ends keep inode 5678 from matching 56789.
  std::snprintf(device, sizeof device, " %02x:%02x:%lu ", major(dir.st_dev), minor(dir.st_dev),
                static_cast<unsigned long>(dir.st_ino));
  const std::string table = smallFile(host, "/proc/locks");
  for (std::size_t at = 0; at < table.size();) {
    const std::size_t end = std::min(table.find('\n', at), table.size());
    const std::string line = table.substr(at, end - at);
    at = end + 1;
    const std::size_t where = line.find(device);
    if (line.find("FLOCK") == std::string::npos || where == std::string::npos) continue;
    const std::size_t pidStart = line.rfind(' ', where - 1);
    if (pidStart == std::string::npos) continue;
    // In the sample line `where` is the space after 1234 and pidStart the one before it, which
    // leaves "1234".
    const std::string pid = line.substr(pidStart + 1, where - pidStart - 1);
    std::string name = smallFile(host, "/proc/" + pid + "/comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return "process " + pid + (name.empty() ? "" : " (" + name + ")");
  }
  return {};
}

bool sameFolder(HostFiles& host, const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (host.stat(a, sa) != 0 || host.stat(b, sb) != 0) return a == b;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace fenk::platform
