// HostFiles: the few operating-system calls the file channel writes and renames
// through. The default is the host's own file system; tests put a stand-in in its
// place that makes a chosen call fail. Every call returns its result, or −errno on
// failure; short writes are allowed and the caller carries on with the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fenk::platform {

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // A file descriptor (flags and mode as for open(2)), or −errno.
  virtual int open(const std::string& path, int flags, unsigned mode) = 0;
  // Bytes read (0 at the end), or −errno.
  virtual std::int64_t read(int fd, void* data, std::size_t size) = 0;
  // Bytes written at `offset` (possibly fewer than asked), or −errno.
  virtual std::int64_t pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) = 0;
  virtual int fsync(int fd) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // A second name `to` for the file `from`; never replaces an existing `to` (−EEXIST).
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // Bytes free for an ordinary user on the file system holding `dir`.
  virtual std::optional<std::uint64_t> freeBytes(const std::string& dir) = 0;
};

// The host's file system (one shared instance, stateless).
HostFiles& systemHostFiles();

}  // namespace fenk::platform
