// SPDX-License-Identifier: GPL-3.0-or-later
// The host file system behind HostFiles.
#include "platform/storage/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <new>

namespace fenk::platform {

namespace {

// Turns each call into its system call and a failure's errno into a negative result. open, read,
// pwrite and write start again when a signal interrupts them, but may still transfer fewer bytes
// than asked. writeAll and readBounded, which work over any HostFiles, loop over such short
// transfers and return errors as positive numbers, so the sign must be turned when passing from
// one layer to the other. The class has no fields, which lets systemHostFiles share one instance.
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
  std::int64_t write(int fd, const void* data, std::size_t size) override {
    for (;;) {
      ssize_t n = ::write(fd, data, size);
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
  }
  int fsync(int fd) override { return ::fsync(fd) == 0 ? 0 : -errno; }
  int truncate(int fd, std::int64_t size) override {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : -errno;
  }
  int close(int fd) override {
    // The descriptor is released even when close reports an error; never retried.
    return ::close(fd) == 0 || errno == EINTR ? 0 : -errno;
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode) == 0 ? 0 : -errno; }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return ::fchown(fd, owner, group) == 0 ? 0 : -errno;
  }
  int fstat(int fd, struct stat& out) override { return ::fstat(fd, &out) == 0 ? 0 : -errno; }
  int lockFile(int fd, int wait_ms) override {
    // Tried again every 2 ms: a save holds its lock for milliseconds.
    constexpr long kStep_ns = 2'000'000;
    for (long waited_ns = 0;; waited_ns += kStep_ns) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
      if (errno == EINTR) continue;
      // The time is checked after a try, so a wait of 0 still tries once. With 10 ms and no
      // signals, tries come at 0, 2, 4, 6, 8 and 10 ms, and the sixth failure returns
      // −EWOULDBLOCK.
      if (errno != EWOULDBLOCK || waited_ns >= wait_ms * 1'000'000L) return -errno;
      const timespec step{0, kStep_ns};
      ::nanosleep(&step, nullptr);
    }
  }
  int rename(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  }
  int link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : -errno; }
  int stat(const std::string& path, struct stat& out) override {
    return ::stat(path.c_str(), &out) == 0 ? 0 : -errno;
  }
  int lstat(const std::string& path, struct stat& out) override {
    return ::lstat(path.c_str(), &out) == 0 ? 0 : -errno;
  }
  int setNonBlocking(int fd, bool nonBlocking) override {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -errno;
    // Starts from the present flags, because F_SETFL replaces the whole set and would otherwise
    // drop others such as O_APPEND.
    const int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0 ? 0 : -errno;
  }
  int readLink(const std::string& path, std::string& target) override {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text - 1);
    if (n < 0) return -errno;
    // readlink writes no closing zero, so the length it returns marks the end of the text.
    target.assign(text, static_cast<std::size_t>(n));
    return 0;
  }
  int readFolder(const std::string& dir, std::vector<std::string>& names) override {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -errno;
    int failure = 0;
    // Growing `names` can throw; catching it here lets closedir run, and the names added before
    // that stay in `names`.
    try {
      while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
      }
    } catch (const std::bad_alloc&) {
      failure = -ENOMEM;
    }
    ::closedir(d);
    return failure;
  }
  int makeFolder(const std::string& path, mode_t mode) override {
    return ::mkdir(path.c_str(), mode) == 0 ? 0 : -errno;
  }
  int removeFolder(const std::string& path) override {
    return ::rmdir(path.c_str()) == 0 ? 0 : -errno;
  }
  int changeFolder(const std::string& path) override {
    return ::chdir(path.c_str()) == 0 ? 0 : -errno;
  }
  std::optional<std::string> currentFolder() override {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
    return std::string(cwd);
  }
  std::optional<std::uint64_t> freeBytes(const std::string& dir) override {
    struct statvfs v {};
    if (::statvfs(dir.c_str(), &v) != 0) return std::nullopt;
    // f_bavail leaves out blocks reserved for the superuser, and f_frsize is its unit: 1000 blocks
    // of 4096 bytes give 4096000. Both are widened first so that the product is formed in 64 bits.
    return static_cast<std::uint64_t>(v.f_bavail) * static_cast<std::uint64_t>(v.f_frsize);
  }
  int randomBytes(void* data, std::size_t size) override {
    // getentropy takes at most 256 bytes a call; the temporary names want four.
    auto* at = static_cast<unsigned char*>(data);
    // A request for 600 bytes is filled as 256, 256 and 88.
    while (size > 0) {
      const std::size_t n = std::min<std::size_t>(size, 256);
      if (::getentropy(at, n) != 0) return -errno;
      at += n;
      size -= n;
    }
    return 0;
  }
};

}  // namespace

int writeAll(HostFiles& host, int fd, const char* p, std::size_t n, std::int64_t& offset) {
  while (n > 0) {
    const std::int64_t r = host.pwrite(fd, p, n, offset);
    if (r < 0) return static_cast<int>(-r);
    // Going on after a write of nothing could loop forever.
    if (r == 0) return ENOSPC;
    p += r;
    n -= static_cast<std::size_t>(r);
    // If 4096 of 10000 bytes are taken at offset 0, the next turn writes 5904 at offset 4096.
    // After an error, offset stands just past the bytes that were written.
    offset += r;
  }
  return 0;
}

HostFiles& systemHostFiles() {
  // Built at the first call, so constructors of other static objects may already use it.
  static SystemHostFiles host;
  return host;
}

int readBounded(HostFiles& host, int fd, std::string& out, std::size_t limit, bool regularFile,
                bool& longer) {
  out.clear();
  longer = false;
  char buf[4096];
  try {
    for (;;) {
      // `out` never grows beyond `limit`, so the subtraction cannot wrap. A limit of 5000 gives
      // reads of at most 4096 and then 904 bytes.
      const std::size_t want = std::min(sizeof buf, limit - out.size());
      if (want == 0) {
        // The extra byte goes into `buf` only and is not added to `out`; on a pipe it is consumed
        // all the same.
        const std::int64_t r = host.read(fd, buf, 1);
        if (r < 0) return static_cast<int>(-r);
        longer = r > 0;
        return 0;
      }
      const std::int64_t r = host.read(fd, buf, want);
      if (r < 0) return static_cast<int>(-r);
      if (r == 0) return 0;
      out.append(buf, static_cast<std::size_t>(r));
      // A regular file of 100 bytes ends here after one read. For other descriptors a short read
      // proves nothing, so the loop goes on until a read returns 0.
      if (regularFile && r < static_cast<std::int64_t>(want)) return 0;
    }
  } catch (const std::bad_alloc&) {
    // The swap gives the memory back at once, where clear could keep the capacity.
    std::string().swap(out);
    return ENOMEM;
  }
}

}  // namespace fenk::platform
