// SPDX-License-Identifier: GPL-3.0-or-later
// The host's file system, with the work folder's lock, commits and free space in the
// browser's storage.
#include "platform/web/host_files_web.h"

#include <cerrno>

#include "platform/storage/host_files.h"
#include "platform/web/page_bridge_web.h"

namespace fenk::platform {

namespace {

class WebHostFiles final : public HostFiles {
 public:
  int open(const std::string& path, int flags, unsigned mode) override {
    return host().open(path, flags, mode);
  }
  std::int64_t read(int fd, void* data, std::size_t size) override {
    return host().read(fd, data, size);
  }
  std::int64_t pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    return host().pwrite(fd, data, size, offset);
  }
  std::int64_t write(int fd, const void* data, std::size_t size) override {
    return host().write(fd, data, size);
  }
  int fsync(int fd) override { return host().fsync(fd); }
  int truncate(int fd, std::int64_t size) override { return host().truncate(fd, size); }
  int close(int fd) override {
    if (fd == lockFd_) {
      lockFd_ = -1;
      web::giveUpSaveLock();
    }
    return host().close(fd);
  }
  int fchmod(int fd, mode_t mode) override { return host().fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return host().fchown(fd, owner, group); }
  int fstat(int fd, struct stat& out) override { return host().fstat(fd, out); }
  // The page has one lock: while this tab holds it, another lock of a folder is held
  // by this very save, as a second flock of a folder is held by the first.
  int lockFile(int fd, int wait_ms) override {
    if (lockFd_ >= 0 || !web::takeSaveLock(wait_ms)) return -EWOULDBLOCK;
    lockFd_ = fd;
    return 0;
  }
  int rename(const std::string& from, const std::string& to) override {
    return host().rename(from, to);
  }
  int link(const std::string& from, const std::string& to) override {
    return host().link(from, to);
  }
  int unlink(const std::string& path) override { return host().unlink(path); }
  int stat(const std::string& path, struct stat& out) override { return host().stat(path, out); }
  int lstat(const std::string& path, struct stat& out) override { return host().lstat(path, out); }
  int setNonBlocking(int fd, bool nonBlocking) override {
    return host().setNonBlocking(fd, nonBlocking);
  }
  int readLink(const std::string& path, std::string& target) override {
    return host().readLink(path, target);
  }
  int readFolder(const std::string& dir, std::vector<std::string>& names) override {
    return host().readFolder(dir, names);
  }
  int makeFolder(const std::string& path, mode_t mode) override {
    return host().makeFolder(path, mode);
  }
  int removeFolder(const std::string& path) override { return host().removeFolder(path); }
  int changeFolder(const std::string& path) override { return host().changeFolder(path); }
  std::optional<std::string> currentFolder() override { return host().currentFolder(); }
  std::optional<std::uint64_t> freeBytes(const std::string& dir) override {
    if (const std::optional<std::uint64_t> free = web::storageBytesFree()) return free;
    return host().freeBytes(dir);
  }
  int randomBytes(void* data, std::size_t size) override { return host().randomBytes(data, size); }
  int keepCommitted(const std::vector<CommittedFile>& files, std::string& reason) override {
    return web::keepInStorage(files, reason) ? 0 : ENOSPC;
  }

 private:
  static HostFiles& host() { return systemHostFiles(); }

  int lockFd_ = -1;  // the folder whose open holds the Web Lock
};

}  // namespace

HostFiles& webHostFiles() {
  static WebHostFiles host;
  return host;
}

}  // namespace fenk::platform
