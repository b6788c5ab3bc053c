// SPDX-License-Identifier: GPL-3.0-or-later
// Making, filling and entering the work folder.
#include "platform/storage/work_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_names.h"
#include "platform/storage/staging.h"

namespace fenk::platform {

namespace {

// The hidden file that marks a copy of the examples as unfinished.
const std::string kCopyUnfinished = std::string(kHiddenPrefix) + "examples.unfinished";

// The most an example may hold; an installed example is far smaller.
constexpr std::size_t kExampleLimit_bytes = 16u << 20;

// `path` with its "." parts and each "name/.." pair taken out, as written (no link
// is looked at).
std::string lexicallyNormal(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..")
      parts.pop_back();
    else if (part != ".." || path.front() != '/')
      parts.push_back(part);
  }
  std::string out = path.front() == '/' ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k > 0 ? "/" : "") + parts[k];
  return out.empty() ? "." : out;
}

std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// The whole of the file `path` into `bytes`; 0 or the host error.
int readExample(HostFiles& host, const std::string& path, std::string& bytes) {
  const int fd = host.open(path, O_RDONLY, 0);
  if (fd < 0) return -fd;
  int e = 0;
  char block[65536];
  for (;;) {
    const std::int64_t n = host.read(fd, block, sizeof block);
    if (n < 0) e = static_cast<int>(-n);
    if (n <= 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kExampleLimit_bytes) {
      e = EFBIG;
      break;
    }
    bytes.append(block, static_cast<std::size_t>(n));
  }
  host.close(fd);
  return e;
}

// Makes the folders above `folder` where they are missing, and notes each one made in
// `made`; 0 or the host error.
int makeFoldersAbove(HostFiles& host, const std::string& folder, std::vector<std::string>& made) {
  const std::string above = dirName(folder);
  for (std::size_t i = 1; i <= above.size(); ++i) {
    if (i < above.size() && above[i] != '/') continue;
    const std::string part = above.substr(0, i);
    const int e = host.makeFolder(part, 0777);
    if (e == 0) made.push_back(part);
    if (e != 0 && e != -EEXIST) return -e;
  }
  return 0;
}

// Makes `folder` with the mark of an unfinished copy in it: under a hidden name beside
// it first, renamed to its own once the mark stands, so that no start cut short leaves
// the folder without it. 0, EEXIST when a folder of that name appeared meanwhile
// (another fenk's first start: its own mark stands), or the host error.
int makeMarkedFolder(HostFiles& host, const std::string& folder, const std::string& markName) {
  const std::string stem =
      std::string(kHiddenPrefix) + baseName(folder) + "." + std::to_string(::getpid()) + ".";
  std::string staged;
  int e = EEXIST;
  for (int attempt = 0; attempt < 16 && e == EEXIST; ++attempt) {
    staged = joinPath(dirName(folder), stem + std::to_string(unguessableNumber(host)));
    e = -host.makeFolder(staged, 0777);
  }
  if (e != 0) return e;
  const std::string mark = joinPath(staged, markName);
  const int fd = host.open(mark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) e = -fd;
  if (fd >= 0) host.close(fd);
  // A rename never replaces a folder that holds anything: another start's stays.
  if (e == 0) e = -host.rename(staged, folder);
  if (e != 0) {
    host.unlink(mark);
    host.removeFolder(staged);
    if (e == ENOTEMPTY) e = EEXIST;
  }
  return e;
}

// Removes what a first start that was killed left beside `folder`: its staged folders
// ".~NAME.<pid>.<n>", empty but for the mark, whose process is gone.
void removeStagedFolders(HostFiles& host, const std::string& folder, const std::string& markName) {
  std::vector<std::string> names;
  if (host.readFolder(dirName(folder), names) != 0) return;
  const std::string stem = std::string(kHiddenPrefix) + baseName(folder) + ".";
  for (const std::string& name : names) {
    const pid_t writer = writerOf(name);
    if (name.rfind(stem, 0) != 0 || writer == 0 || !(::kill(writer, 0) != 0 && errno == ESRCH))
      continue;
    const std::string path = joinPath(dirName(folder), name);
    struct stat st {};
    if (host.lstat(path, st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    host.unlink(joinPath(path, markName));
    host.removeFolder(path);
  }
}

// Why `folder` is no folder the host can have, or empty when it is one.
std::string whyNoFolder(const std::string& folder) {
  if (folder.size() >= PATH_MAX)
    return "the path is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
  std::size_t start = 0;
  for (std::size_t i = 0; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    if (i - start > NAME_MAX)
      return "a part of it is longer than " + std::to_string(NAME_MAX) + " bytes";
    start = i + 1;
  }
  return {};
}

// Copies into `folder` every ordinary file of `examples` whose name it does not hold in
// any case; one line on standard error for each that cannot be copied. True when
// every one stands.
bool completeExamples(HostFiles& host, const std::string& examples, const std::string& folder) {
  std::vector<std::string> names;
  std::vector<std::string> present;
  if (examples.empty() || host.readFolder(examples, names) != 0) return true;
  if (host.readFolder(folder, present) != 0) return false;
  bool complete = true;
  for (std::string& n : present) n = folded(std::move(n));
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (std::find(present.begin(), present.end(), folded(name)) != present.end()) continue;
    const std::string from = joinPath(examples, name);
    struct stat st {};
    if (host.stat(from, st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string bytes;
    int e = readExample(host, from, bytes);
    if (e == 0) e = saveWholeFile(host, joinPath(folder, name), bytes, Placement::FreeName);
    // A name taken meanwhile (another fenk copying too) holds the user's file or the
    // other copy: either way it stays.
    if (e == 0 || e == EEXIST) continue;
    complete = false;
    reportToStandardError("fenk: cannot copy the example " + shownValue(from) + " into " +
                          shownValue(folder) + ": " + std::strerror(e));
  }
  return complete;
}

// True when `folder` holds no entry at all.
bool isEmptyFolder(HostFiles& host, const std::string& folder) {
  std::vector<std::string> names;
  return host.readFolder(folder, names) == 0 && names.empty();
}

// Copies the examples into `folder` when it was just made (with its mark), is empty,
// or an earlier copy there is unfinished, with the mark standing for as long as the
// copy is unfinished.
void copyExamples(HostFiles& host, const std::string& examples, const std::string& folder) {
  const std::string mark = joinPath(folder, kCopyUnfinished);
  struct stat st {};
  if (isEmptyFolder(host, folder)) {
    const int fd = host.open(mark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0) host.close(fd);
  }
  if (host.lstat(mark, st) != 0 || !S_ISREG(st.st_mode)) return;
  if (completeExamples(host, examples, folder)) host.unlink(mark);
}

}  // namespace

std::string examplesFolder(HostFiles& host) {
  std::string program;
  if (host.readLink("/proc/self/exe", program) != 0 || program.empty()) return {};
  const std::string installed =
      lexicallyNormal(joinPath(dirName(program), FENK_EXAMPLES_FROM_BINDIR));
  // A program run from its build folder (./run.sh runs build-run/fenk) has them beside it.
  const std::string built = joinPath(dirName(program), "examples");
  struct stat st {};
  const bool installedThere = host.stat(installed, st) == 0 && S_ISDIR(st.st_mode);
  if (!installedThere && host.stat(built, st) == 0 && S_ISDIR(st.st_mode)) return built;
  return installed;
}

bool enterWorkFolder(const std::string& setting, std::string& error, HostFiles& host,
                     const std::string& examples, const std::string& settingName) {
  std::string folder = setting;
  if (setting.size() > 1 && setting[0] == '~' && setting[1] != '/') {
    error = settingName + ": " + quotedValue(setting) +
            ": only a leading ~ or ~/ stands for the home folder, not ~USER";
    return false;
  }
  if (setting == "~" || setting.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      error = settingName + ": " + quotedValue(setting) + " starts with ~ but HOME is not set";
      return false;
    }
    folder = joinPath(home, setting.substr(setting.size() > 1 ? 2 : 1));
  }
  if (const std::string why = whyNoFolder(folder); !why.empty()) {
    error = "cannot make the folder " + shownValue(folder) + " (" + settingName + "): " + why;
    return false;
  }
  std::vector<std::string> made;
  struct stat st {};
  int e = makeFoldersAbove(host, folder, made);
  if (e == 0 && host.stat(folder, st) != 0) {
    removeStagedFolders(host, folder, kCopyUnfinished);
    e = makeMarkedFolder(host, folder, kCopyUnfinished);
    if (e == EEXIST) e = 0;
  }
  if (e == 0 && host.stat(folder, st) == 0 && !S_ISDIR(st.st_mode)) e = EEXIST;
  if (e != 0) {
    for (auto part = made.rbegin(); part != made.rend(); ++part) host.removeFolder(*part);
    error = "cannot make the folder " + shownValue(folder) + " (" + settingName +
            "): " + std::strerror(e);
    return false;
  }
  copyExamples(host, examples, folder);
  if (const int r = host.changeFolder(folder)) {
    error = "cannot work in the folder " + shownValue(folder) + " (" + settingName +
            "): " + std::strerror(-r);
    return false;
  }
  return true;
}

}  // namespace fenk::platform
