// Host path helpers.
#include "platform/storage/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace fenk::platform {

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string dirName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int followLinks(const std::string& path, std::string& target) {
  std::string at = path;
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = at;
      return 0;
    }
    char text[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), text, sizeof text - 1);
    if (n < 0) return errno;
    const std::string to(text, static_cast<std::size_t>(n));
    at = !to.empty() && to.front() == '/' ? to : joinPath(dirName(at), to);
  }
  return ELOOP;
}

}  // namespace fenk::platform
