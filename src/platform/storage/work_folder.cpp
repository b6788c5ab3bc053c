// SPDX-License-Identifier: GPL-3.0-or-later
// Making, filling and entering the work folder.
#include "platform/storage/work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/new_file.h"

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

// Makes `folder` and the folders above it where they are missing; 0 or the host error.
// `made`: the folder itself was made here.
int makeFolders(HostFiles& host, const std::string& folder, bool& made) {
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    const int e = host.makeFolder(folder.substr(0, i), 0777);
    if (e != 0 && e != -EEXIST) return -e;
    made = e == 0;
  }
  struct stat st {};
  if (const int e = host.stat(folder, st); e != 0) return -e;
  return S_ISDIR(st.st_mode) ? 0 : EEXIST;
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
    if (e == 0) e = writeNewFile(host, joinPath(folder, name), bytes);
    // A name taken meanwhile (another fenk copying too) holds the user's file or the
    // other copy: either way it stays.
    if (e == 0 || e == EEXIST) continue;
    complete = false;
    reportToStandardError("fenk: cannot copy the example " + shownValue(from) + " into " +
                          shownValue(folder) + ": " + std::strerror(e));
  }
  return complete;
}

// Copies the examples into `folder` when it was just made or an earlier copy there is
// unfinished, with the mark standing for as long as the copy is unfinished.
void copyExamples(HostFiles& host, const std::string& examples, const std::string& folder,
                  bool made) {
  const std::string mark = joinPath(folder, kCopyUnfinished);
  struct stat st {};
  if (made) {
    const int fd = host.open(mark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0) host.close(fd);
  } else if (host.lstat(mark, st) != 0 || !S_ISREG(st.st_mode)) {
    return;
  }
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
                     const std::string& examples) {
  std::string folder = setting;
  if (setting == "~" || setting.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      error = "FENK_HOME_FOLDER: " + quotedValue(setting) + " starts with ~ but HOME is not set";
      return false;
    }
    folder = joinPath(home, setting.substr(setting.size() > 1 ? 2 : 1));
  }
  bool made = false;
  if (const int e = makeFolders(host, folder, made)) {
    error =
        "cannot make the folder " + shownValue(folder) + " (FENK_HOME_FOLDER): " + std::strerror(e);
    return false;
  }
  copyExamples(host, examples, folder, made);
  if (const int e = host.changeFolder(folder)) {
    error = "cannot work in the folder " + shownValue(folder) +
            " (FENK_HOME_FOLDER): " + std::strerror(-e);
    return false;
  }
  return true;
}

}  // namespace fenk::platform
