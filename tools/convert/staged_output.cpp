// Staged outputs of fenk-convert, committed as the program commits its saves.
#include "staged_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_commit.h"

namespace fenk::convert {

namespace {

platform::HostFiles& host() {
  return platform::systemHostFiles();
}

std::string cannotWrite(int hostErrno) {
  return std::string("cannot write it: ") + std::strerror(hostErrno);
}

}  // namespace

StagedOutput::StagedOutput(const std::string& target)
    : target_(target), folder_(platform::dirName(target)) {
  // One output per run: the process number alone tells this run's temporary file apart.
  temp_ = platform::joinPath(folder_, std::string(platform::kHiddenPrefix) +
                                          platform::baseName(target) + "." +
                                          std::to_string(::getpid()) + ".0");
}

StagedOutput::~StagedOutput() {
  if (!committed_) host().unlink(temp_);
}

bool StagedOutput::commit(bool replace, std::string& error) {
  const int fd = host().open(temp_, O_RDONLY, 0);
  const int flushed = fd < 0 ? fd : host().fsync(fd);
  if (fd >= 0) host().close(fd);
  if (flushed < 0) {
    error = cannotWrite(-flushed);
    return false;
  }
  const platform::StagedRename rename{temp_, target_, folder_};
  const platform::CommitFailure f = replace ? platform::commitRenames(host(), {rename})
                                            : platform::commitUnderFreeName(host(), rename);
  committed_ = true;  // the temporary file is gone: renamed, or removed by the commit
  if (f.number == 0 && f.hostErrno == 0) return true;
  error = f.hostErrno == EEXIST ? "exists (--force replaces it)" : cannotWrite(f.hostErrno);
  return false;
}

}  // namespace fenk::convert
