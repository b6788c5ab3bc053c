// SPDX-License-Identifier: GPL-3.0-or-later
// Staged outputs of fenk-convert, committed as the program commits its saves.
#include "staged_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_commit.h"
#include "platform/storage/staged_temp.h"

namespace fenk::convert {

namespace {

platform::HostFiles& host() {
  return platform::systemHostFiles();
}

std::string cannotWrite(int hostErrno) {
  return std::string("cannot write it: ") + std::strerror(hostErrno);
}

// At most nine digits keep the number within a 32-bit pid_t, and refusing a leading zero also
// refuses "0", so zipTempWriter's 0 can only mean no match.
bool allDigits(std::string_view t) {
  if (t.empty() || t.size() > 9 || t.front() == '0') return false;
  for (const char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// The process that made libzip's temporary file `name` beside a staged session:
// ".~NAME.<pid>.<n>.XXXXXX", six letters or digits at the end; 0 for any other name.
pid_t zipTempWriter(std::string_view name) {
  // The fields are cut from the right because NAME may hold dots itself: ".~RUN.sr.4120.2.a1B2c3"
  // yields "a1B2c3", then "2", then "4120", and leaves "RUN.sr".
  if (name.substr(0, platform::kHiddenPrefix.size()) != platform::kHiddenPrefix) return 0;
  name.remove_prefix(platform::kHiddenPrefix.size());
  // Without a dot the result is empty, which the length and digit checks below then refuse.
  const auto cut = [&name]() {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::string_view{};
    const std::string_view tail = name.substr(dot + 1);
    name = name.substr(0, dot);
    return tail;
  };
  const std::string_view random = cut();
  if (random.size() != 6) return 0;
  for (const char c : random)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
  const std::string_view counter = cut();
  const std::string_view pid = cut();
  if (!allDigits(counter) || !allDigits(pid) || name.empty()) return 0;
  pid_t n = 0;
  for (const char c : pid) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

void removeLeftovers(const std::string& folder, const platform::FolderLock* held) {
  platform::finishInterruptedCommits(host(), folder, held);
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  // Names are gathered first and unlinked after closedir, so the folder does not change under
  // readdir.
  std::vector<std::string> gone;
  while (const dirent* e = ::readdir(d)) {
    const pid_t pid = zipTempWriter(e->d_name);
    // Signal 0 only probes. ESRCH means the writer is gone; EPERM means it lives under another
    // user, so its file stays.
    if (pid != 0 && ::kill(pid, 0) != 0 && errno == ESRCH) gone.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& name : gone) {
    struct stat st {};
    const std::string path = platform::joinPath(folder, name);
    // lstat does not follow links, so a link with a matching name is kept, as is a file of another
    // user.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(path.c_str());
  }
}

StagedOutput::StagedOutput(const std::string& target) {
  const std::string folder = platform::dirName(target);
  // The lock comes before the cleanup and the creation, and stays held in staged_ after the
  // constructor returns.
  if (const int e = staged_.lock(folder)) {
    createErrno_ = e;
    return;
  }
  removeLeftovers(folder, &staged_.folderLock());
  const int fd = staged_.create(target);
  if (fd < 0) {
    // create() returns a negated errno; it is stored positive for ok() and strerror.
    createErrno_ = -fd;
    return;
  }
  ::close(fd);
  temp_ = staged_.path();
}

StagedOutput::~StagedOutput() = default;

bool StagedOutput::ok(std::string& error) const {
  if (createErrno_ == 0) return true;
  error = createErrno_ == EWOULDBLOCK ? "cannot write it: another fenk is saving in its folder"
                                      : cannotWrite(createErrno_);
  return false;
}

bool StagedOutput::commit(bool replace, std::string& error) {
  const int fd = host().open(temp_, O_RDONLY, 0);
  // A failed open passes its negative errno on, so one test covers both failures. The flush must
  // precede the commit, or a crash could leave the target's name on incomplete data.
  const int flushed = fd < 0 ? fd : host().fsync(fd);
  if (fd >= 0) host().close(fd);
  if (flushed < 0) {
    staged_.drop();
    error = cannotWrite(-flushed);
    return false;
  }
  const platform::CommitFailure f = staged_.commit(replace);
  if (f.number == 0 && f.hostErrno == 0) return true;
  error = f.hostErrno == EEXIST ? "exists (--force replaces it)" : cannotWrite(f.hostErrno);
  return false;
}

}  // namespace fenk::convert
