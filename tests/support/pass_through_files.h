// SPDX-License-Identifier: GPL-3.0-or-later
// PassThroughFiles: a HostFiles stand-in that passes every call to the host's own file
// system. Test doubles derive from it and override only the calls they record or fail.
#pragma once

#include "platform/storage/host_files.h"

namespace fenk::test {

class PassThroughFiles : public platform::HostFiles {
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
  int close(int fd) override { return host().close(fd); }
  int fchmod(int fd, mode_t mode) override { return host().fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return host().fchown(fd, owner, group); }
  int fstat(int fd, struct stat& out) override { return host().fstat(fd, out); }
  int lockFile(int fd, int wait_ms) override { return host().lockFile(fd, wait_ms); }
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
    return host().freeBytes(dir);
  }
  int randomBytes(void* data, std::size_t size) override { return host().randomBytes(data, size); }

 protected:
  static platform::HostFiles& host() { return platform::systemHostFiles(); }
};

}  // namespace fenk::test
