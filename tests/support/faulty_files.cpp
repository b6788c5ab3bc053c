// SPDX-License-Identifier: GPL-3.0-or-later
// The fault-injecting file system.
#include "support/faulty_files.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace fenk::test {

namespace {

// Answers file calls from a fault plan that is read afresh at every call, so a test may change it
// through plan() between two calls. A planned fault comes back as a negated errno; a call the plan
// leaves alone goes on to the wrapped file system. Both kinds of write draw on one byte budget
// kept in written_, and open notes the path of each descriptor so that read can book its bytes
// under that path.
bool matches(const std::string& path, const std::string& pattern) {
  return !pattern.empty() && path.find(pattern) != std::string::npos;
}

}  // namespace

int FaultyFiles::open(const std::string& path, int flags, unsigned mode) {
  // The hook runs before the plan is consulted, so it can still change what happens to this very
  // open.
  if (plan_.onOpen) plan_.onOpen(path);
  // The access mode is a field, not a set of flags: O_RDONLY is 0 on Linux, so it has to be masked
  // out and compared.
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (matches(path, plan_.failOpenOf) && (writing || !plan_.failOpenOnlyForWriting))
    return -plan_.openErrno;
  const int fd = inner().open(path, flags, mode);
  // Entries outlive close; a later open that gets the same descriptor number overwrites them.
  if (fd >= 0) openPaths_[fd] = path;
  return fd;
}

std::int64_t FaultyFiles::read(int fd, void* data, std::size_t size) {
  const std::int64_t n = inner().read(fd, data, size);
  if (n > 0) bytesReadFrom_[openPaths_[fd]] += n;
  return n;
}

std::int64_t FaultyFiles::bytesReadFrom(const std::string& pattern) const {
  std::int64_t n = 0;
  for (const auto& [path, bytes] : bytesReadFrom_)
    if (matches(path, pattern)) n += bytes;
  return n;
}

// With a limit of 100 and 90 bytes written, a write of 30 is cut to 10 and goes through; the next
// finds room 0 and fails.
std::int64_t FaultyFiles::roomFor(std::size_t& size) const {
  if (plan_.diskFullAfterBytes < 0) return 1;
  const std::int64_t room = plan_.diskFullAfterBytes - written_;
  if (room > 0 && static_cast<std::int64_t>(size) > room) size = static_cast<std::size_t>(room);
  return room;
}

std::int64_t FaultyFiles::pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) {
  if (roomFor(size) <= 0) return -plan_.diskFullErrno;
  std::int64_t n = inner().pwrite(fd, data, size, offset);
  // Counts what was really written, so a short write uses up only its share; overwriting the same
  // offset counts again.
  if (n > 0) written_ += n;
  return n;
}

std::int64_t FaultyFiles::write(int fd, const void* data, std::size_t size) {
  if (roomFor(size) <= 0) return -plan_.diskFullErrno;
  std::int64_t n = inner().write(fd, data, size);
  if (n > 0) written_ += n;
  return n;
}

int FaultyFiles::fsync(int fd) {
  ++fsyncs_;
  // A poll on no descriptors serves as a sleep, and comes before the planned failure, so a failing
  // fsync is slow too.
  if (plan_.fsyncDelay_ms > 0) ::poll(nullptr, 0, plan_.fsyncDelay_ms);
  if (plan_.fsyncErrno != 0) return -plan_.fsyncErrno;
  return inner().fsync(fd);
}

int FaultyFiles::truncate(int fd, std::int64_t size) {
  if (plan_.truncateErrno != 0) return -plan_.truncateErrno;
  return inner().truncate(fd, size);
}

int FaultyFiles::close(int fd) {
  // The real close runs first, so a planned failure leaks no descriptor.
  int r = inner().close(fd);
  if (plan_.closeErrno != 0) return -plan_.closeErrno;
  return r;
}

int FaultyFiles::rename(const std::string& from, const std::string& to) {
  ++renames_;
  if (plan_.renameErrno != 0 &&
      (plan_.renameOnlyOnto.empty() || to.find(plan_.renameOnlyOnto) != std::string::npos))
    return -plan_.renameErrno;
  return inner().rename(from, to);
}

int FaultyFiles::unlink(const std::string& path) {
  if (!plan_.failUnlinkOf.empty() && path.find(plan_.failUnlinkOf) != std::string::npos)
    return -plan_.unlinkErrno;
  return inner().unlink(path);
}

int FaultyFiles::fchmod(int fd, mode_t mode) {
  ++fchmods_;
  if (plan_.fchmodErrno != 0) return -plan_.fchmodErrno;
  return inner().fchmod(fd, mode);
}

int FaultyFiles::fchown(int fd, uid_t owner, gid_t group) {
  ++fchowns_;
  if (plan_.fchownErrno != 0) return -plan_.fchownErrno;
  return inner().fchown(fd, owner, group);
}

int FaultyFiles::lockFile(int fd, int wait_ms) {
  // Records the wait the caller asked for, before the cap below shortens it.
  lockWaits_.push_back(wait_ms);
  if (plan_.lockErrno != 0) return -plan_.lockErrno;
  if (plan_.lockWaitCap_ms >= 0) wait_ms = std::min(wait_ms, plan_.lockWaitCap_ms);
  return inner().lockFile(fd, wait_ms);
}

int FaultyFiles::readFolder(const std::string& dir, std::vector<std::string>& names) {
  folderReads_.push_back(dir);
  if (matches(dir, plan_.failFolderReadOf)) return -EIO;
  return inner().readFolder(dir, names);
}

int FaultyFiles::makeFolder(const std::string& path, mode_t mode) {
  if (matches(path, plan_.failMakeFolderOf)) return -EACCES;
  return inner().makeFolder(path, mode);
}

int FaultyFiles::folderReadsOf(const std::string& pattern) const {
  int n = 0;
  for (const std::string& dir : folderReads_)
    if (matches(dir, pattern)) ++n;
  return n;
}

std::optional<std::uint64_t> FaultyFiles::freeBytes(const std::string& dir) {
  if (plan_.freeBytes) return plan_.freeBytes;
  return inner().freeBytes(dir);
}

int FaultyFiles::randomBytes(void* data, std::size_t size) {
  if (plan_.randomErrno != 0) return -plan_.randomErrno;
  return inner().randomBytes(data, size);
}

}  // namespace fenk::test
