// SPDX-License-Identifier: GPL-3.0-or-later
// Host path helpers.
#include "platform/storage/host_paths.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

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

namespace {

// True when the folder `dir` is sticky and anyone may write it (like /tmp); `folder`
// is then its entry.
bool isSharedFolder(HostFiles& host, const std::string& dir, struct stat& folder) {
  if (host.stat(dir, folder) != 0) return false;
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The parts of a path, in order, empty ones and "." left out.
std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (i > start && path.compare(start, i - start, ".") != 0)
      parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// The folder above `at`, a path of parts that are no links ("" is the current folder):
// a ".." taken as the host takes it.
std::string parentOf(const std::string& at) {
  if (at.empty()) return "..";
  if (at == "/") return "/";
  if (at == ".." || (at.size() > 2 && at.compare(at.size() - 3, 3, "/..") == 0)) return at + "/..";
  const std::string up = dirName(at);
  return up == "." ? "" : up;
}

}  // namespace

bool mayFollowLink(HostFiles& host, const std::string& linkPath, const struct stat& link) {
  struct stat folder {};
  if (!isSharedFolder(host, dirName(linkPath), folder)) return true;
  return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

bool isPlantedEntry(HostFiles& host, const std::string& path, const struct stat& entry) {
  struct stat folder {};
  if (!isSharedFolder(host, dirName(path), folder)) return false;
  return entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

int followLinks(HostFiles& host, const std::string& path, std::string& target) {
  // The parts still to walk, the next one last.
  std::vector<std::string> pending = partsOf(path);
  std::reverse(pending.begin(), pending.end());
  std::string at = !path.empty() && path.front() == '/' ? "/" : "";
  bool followed = false;
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == "..") {
      at = parentOf(at);
      continue;
    }
    const std::string next = at.empty() ? part : joinPath(at, part);
    struct stat st {};
    if (host.lstat(next, st) != 0 || !S_ISLNK(st.st_mode)) {
      at = next;
      continue;
    }
    if (++links > 40) return ELOOP;
    if (!mayFollowLink(host, next, st)) return kPlantedLink;
    std::string to;
    if (const int r = host.readLink(next, to); r < 0) return -r;
    followed = true;
    if (!to.empty() && to.front() == '/') at = "/";
    std::vector<std::string> more = partsOf(to);
    pending.insert(pending.end(), more.rbegin(), more.rend());
  }
  target = !followed ? path : at.empty() ? "." : at;
  return 0;
}

}  // namespace fenk::platform
