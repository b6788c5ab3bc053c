// SPDX-License-Identifier: GPL-3.0-or-later
// Host path helpers.
#include "platform/storage/host_paths.h"

#include <unistd.h>

#include <cerrno>

#include "platform/storage/host_files.h"

namespace fenk::platform {

// A path that ends in "/" gives an empty name.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  // Dropping "." undoes dirName: "a.txt" splits into "." and "a.txt" and joins back unchanged.
  if (dir == ".") return name;
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string dirName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash, since cutting "/a" at 0 would leave an empty folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool mayFollowLink(HostFiles& host, const std::string& linkPath, const struct stat& link) {
  struct stat folder {};
  if (host.stat(dirName(linkPath), folder) != 0) return true;  // the follow fails by itself
  // Both bits must be set: mode 1777 counts as shared, 0777 without the sticky bit does not.
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

int followLinks(HostFiles& host, const std::string& path, std::string& target) {
  std::string at = path;
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    // Any lstat failure ends the chain with success, so a missing target still comes back as the
    // path to create.
    if (host.lstat(at, st) != 0 || !S_ISLNK(st.st_mode)) {
      target = at;
      return 0;
    }
    if (!mayFollowLink(host, at, st)) return kPlantedLink;
    std::string to;
    if (const int r = host.readLink(at, to); r < 0) return -r;
    // Relative link text counts from the link's own folder: "b/c" read at "/tmp/a" leads to
    // "/tmp/b/c".
    at = !to.empty() && to.front() == '/' ? to : joinPath(dirName(at), to);
  }
  return ELOOP;
}

bool isPlantedLink(const std::string& path) {
  std::string target;
  return followLinks(systemHostFiles(), path, target) == kPlantedLink;
}

}  // namespace fenk::platform
