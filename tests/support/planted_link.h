// SPDX-License-Identifier: GPL-3.0-or-later
// Links and files planted by another user: made by a child process that has become
// the user nobody, as a user sharing a sticky folder like /tmp would make them. Only
// root can become another user; the tests that need one skip without it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fenk::test {

// The user and group the planting child becomes.
inline constexpr uid_t kNobody = 65534;

inline bool canPlantAsAnotherUser() {
  return ::geteuid() == 0;
}

// Makes the link `link` to `target` as nobody; true when it stands, owned by nobody.
// The folder of `link` must let nobody in and let them make it (a sticky 1777 folder).
inline bool plantLinkAsNobody(const std::filesystem::path& target,
                              const std::filesystem::path& link) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return false;
  struct stat st {};
  return lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == kNobody;
}

// Runs `body` in a child process that has become the user nobody, as another user
// sharing the folder would act; true when it returned true there.
template <class Body>
bool asNobody(Body body) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes `text` into the new file `path` as nobody; true when it stands, nobody's.
inline bool plantFileAsNobody(const std::filesystem::path& path, const std::string& text) {
  const bool made = asNobody([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && whole;
  });
  struct stat st {};
  return made && lstat(path.c_str(), &st) == 0 && st.st_uid == kNobody;
}

}  // namespace fenk::test
