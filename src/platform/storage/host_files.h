// SPDX-License-Identifier: GPL-3.0-or-later
// HostFiles: every operating-system call storage makes on files and folders:
// opening, reading, writing, cutting and flushing files, their mode and owner, advisory
// locks, renames and removals, looking entries up, making, reading, entering and
// removing folders, the free space, the unpredictable numbers of temporary names, and the
// keeping of a commit's files where a host keeps them beyond the run. The default
// is the host's own file system; tests put a stand-in in its place that makes a chosen call fail.
// Every call returns its result, or −errno on failure; short writes are allowed and the caller
// carries on with the rest.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fenk::platform {

// A file that a commit puts in place: the complete file `from` is to stand as `as` (the
// same path when it stands under its name already).
struct CommittedFile {
  std::string from;
  std::string as;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // A file descriptor (flags and mode as for open(2)), or −errno.
  virtual int open(const std::string& path, int flags, unsigned mode) = 0;
  // Bytes read (0 at the end), or −errno.
  virtual std::int64_t read(int fd, void* data, std::size_t size) = 0;
  // Bytes written at `offset` (possibly fewer than asked), or −errno.
  virtual std::int64_t pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) = 0;
  // Bytes written where the descriptor stands (a pipe, a device, a file opened for
  // appending; possibly fewer than asked), or −errno: EAGAIN when a descriptor that
  // does not block takes nothing now.
  virtual std::int64_t write(int fd, const void* data, std::size_t size) = 0;
  virtual int fsync(int fd) = 0;
  // Cuts or extends the open file `fd` to `size` bytes.
  virtual int truncate(int fd, std::int64_t size) = 0;
  virtual int close(int fd) = 0;
  // The permission bits of an open file, and its owner and group (−1 leaves one as it is).
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  // The entry an open file is, into `out`.
  virtual int fstat(int fd, struct stat& out) = 0;
  // An exclusive advisory lock (flock) on the open file `fd`, held by that open of it
  // until it is closed, and seen by every process on the host whatever its pid
  // namespace. Waits up to `wait_ms` while another open of the file holds it: 0 when
  // taken, −EWOULDBLOCK when it is still held then, or −errno.
  virtual int lockFile(int fd, int wait_ms) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // A second name `to` for the file `from`; never replaces an existing `to` (−EEXIST).
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // The entry `path` names into `out`: stat follows symbolic links, lstat does not.
  virtual int stat(const std::string& path, struct stat& out) = 0;
  virtual int lstat(const std::string& path, struct stat& out) = 0;
  // Makes an open descriptor wait in its reads and writes (false) or not (true).
  virtual int setNonBlocking(int fd, bool nonBlocking) = 0;
  // The text of the symbolic link `path` into `target`.
  virtual int readLink(const std::string& path, std::string& target) = 0;
  // The names in the folder `dir` into `names`, "." and ".." left out, in the host's
  // order.
  virtual int readFolder(const std::string& dir, std::vector<std::string>& names) = 0;
  // A new folder `path` with the permission bits `mode` (less the umask); −EEXIST when
  // the name is taken.
  virtual int makeFolder(const std::string& path, mode_t mode) = 0;
  // Removes the empty folder `path`.
  virtual int removeFolder(const std::string& path) = 0;
  // Makes `path` the current folder.
  virtual int changeFolder(const std::string& path) = 0;
  // The current folder's path; nullopt when the host cannot tell it.
  virtual std::optional<std::string> currentFolder() = 0;
  // Bytes free for an ordinary user on the file system holding `dir`.
  virtual std::optional<std::uint64_t> freeBytes(const std::string& dir) = 0;
  // `size` bytes from the host's source of unpredictable numbers (getentropy).
  virtual int randomBytes(void* data, std::size_t size) = 0;
  // Keeps the files of one commit, all of them or none, where the host keeps its files
  // beyond the file system the program works on (the web edition: the browser's
  // storage), before the commit puts them in place: 0 once they are kept, or the host
  // error (ENOSPC when the host refuses to keep them) and the reason in words in
  // `reason`, nothing kept. Called under the folder's lock. A host whose flushed files
  // last has nothing to do.
  virtual int keepCommitted(const std::vector<CommittedFile>& /*files*/, std::string& /*reason*/) {
    return 0;
  }
};

// The host's file system (one shared instance, stateless).
HostFiles& systemHostFiles();

// Writes all `n` bytes at `offset` through `host` (offset moves past them); 0 or the
// host error that stopped it. A write that takes no bytes is a full disk.
int writeAll(HostFiles& host, int fd, const char* p, std::size_t n, std::int64_t& offset);

// Reads the open file `fd` through `host` into `out`, up to `limit` bytes; 0 or the host
// error (ENOMEM when it does not fit in the memory left). `longer` tells whether the
// file holds more (one byte more is read to know). A regular file has ended when a read
// comes back short, which spares the one more read that would only find the end.
int readBounded(HostFiles& host, int fd, std::string& out, std::size_t limit, bool regularFile,
                bool& longer);

}  // namespace fenk::platform
