// SPDX-License-Identifier: GPL-3.0-or-later
// Bounded reads of jobs and numbered output files.
#include "printview/job_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fenk::printview {

namespace {

std::string tooLarge(std::size_t maxBytes) {
  return "larger than " + std::to_string(maxBytes) +
         " bytes, more than any job of fenk's dumps holds";
}

}  // namespace

bool readJob(int fd, std::size_t maxBytes, std::string& job, std::string& error) {
  job.clear();
  struct stat st {};
  // Only a regular file has a size to go by here; a pipe, or a file that grows after this check,
  // is held to the limit by the loop below.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = tooLarge(maxBytes);
    return false;
  }
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    // One byte past the limit is asked for, so too long a job shows itself. With maxBytes 10 and
    // 10 bytes held, room is 1: a read of 0 means the job fits, a read of 1 that it does not. Room
    // never reaches 0, which would look like the end.
    const std::size_t room = maxBytes + 1 - job.size();
    const std::size_t at = job.size();
    job.resize(at + std::min(kChunk, room));
    const ssize_t n = read(fd, job.data() + at, job.size() - at);
    if (n < 0 && errno == EINTR) {
      // Takes off the unfilled tail, so the retry reads into the same place.
      job.resize(at);
      continue;
    }
    if (n < 0) {
      error = std::string("cannot read it: ") + std::strerror(errno);
      job.clear();
      return false;
    }
    job.resize(at + static_cast<std::size_t>(n));
    if (n == 0) return true;
    if (job.size() > maxBytes) {
      error = tooLarge(maxBytes);
      job.clear();
      return false;
    }
  }
}

}  // namespace fenk::printview
