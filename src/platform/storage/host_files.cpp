// The host file system behind HostFiles.
#include "platform/storage/host_files.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fenk::platform {

namespace {

class SystemHostFiles final : public HostFiles {
 public:
  int open(const std::string& path, int flags, unsigned mode) override {
    for (;;) {
      int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
      if (fd >= 0) return fd;
      if (errno != EINTR) return -errno;
    }
  }
  std::int64_t read(int fd, void* data, std::size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd, data, size);
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
  }
  std::int64_t pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    for (;;) {
      ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
  }
  int fsync(int fd) override { return ::fsync(fd) == 0 ? 0 : -errno; }
  int close(int fd) override {
    // The descriptor is released even when close reports an error; never retried.
    return ::close(fd) == 0 || errno == EINTR ? 0 : -errno;
  }
  int rename(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  }
  int link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : -errno; }
  std::optional<std::uint64_t> freeBytes(const std::string& dir) override {
    struct statvfs v {};
    if (::statvfs(dir.c_str(), &v) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(v.f_bavail) * static_cast<std::uint64_t>(v.f_frsize);
  }
};

}  // namespace

HostFiles& systemHostFiles() {
  static SystemHostFiles host;
  return host;
}

}  // namespace fenk::platform
