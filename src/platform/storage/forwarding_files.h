// SPDX-License-Identifier: GPL-3.0-or-later
// ForwardingFiles: a HostFiles that hands every call to another one (the host's file
// system unless told otherwise). A host that differs from another in a few calls (the
// web edition's storage, a test's stand-in that fails or records some) derives from it
// and overrides only those.
#pragma once

#include "platform/storage/host_files.h"

namespace fenk::platform {

// Passes each HostFiles call to the wrapped host with its arguments unchanged and hands the result
// back as it came, so −errno values and short writes reach the caller unaltered. A derived class
// replaces single calls and can still reach the wrapped host through inner(). Descriptors belong
// to whichever host opened them, so a class that gives out its own from open must also override
// the calls that take them. Calls that the wrapped host makes on itself do not come back through
// the overrides here.
class ForwardingFiles : public HostFiles {
 public:
  // Only a reference is kept, so `inner` must outlive this object; the default one is a static
  // that lasts until the program ends.
  explicit ForwardingFiles(HostFiles& inner = systemHostFiles()) : inner_(inner) {}

  int open(const std::string& path, int flags, unsigned mode) override {
    return inner_.open(path, flags, mode);
  }
  std::int64_t read(int fd, void* data, std::size_t size) override {
    return inner_.read(fd, data, size);
  }
  std::int64_t pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    return inner_.pwrite(fd, data, size, offset);
  }
  std::int64_t write(int fd, const void* data, std::size_t size) override {
    return inner_.write(fd, data, size);
  }
  int fsync(int fd) override { return inner_.fsync(fd); }
  int truncate(int fd, std::int64_t size) override { return inner_.truncate(fd, size); }
  int close(int fd) override { return inner_.close(fd); }
  int fchmod(int fd, mode_t mode) override { return inner_.fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return inner_.fchown(fd, owner, group); }
  int fstat(int fd, struct stat& out) override { return inner_.fstat(fd, out); }
  int lockFile(int fd, int wait_ms) override { return inner_.lockFile(fd, wait_ms); }
  int rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  int link(const std::string& from, const std::string& to) override {
    return inner_.link(from, to);
  }
  int unlink(const std::string& path) override { return inner_.unlink(path); }
  int stat(const std::string& path, struct stat& out) override { return inner_.stat(path, out); }
  int lstat(const std::string& path, struct stat& out) override { return inner_.lstat(path, out); }
  int setNonBlocking(int fd, bool nonBlocking) override {
    return inner_.setNonBlocking(fd, nonBlocking);
  }
  int readLink(const std::string& path, std::string& target) override {
    return inner_.readLink(path, target);
  }
  int readFolder(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.readFolder(dir, names);
  }
  int makeFolder(const std::string& path, mode_t mode) override {
    return inner_.makeFolder(path, mode);
  }
  int removeFolder(const std::string& path) override { return inner_.removeFolder(path); }
  int changeFolder(const std::string& path) override { return inner_.changeFolder(path); }
  std::optional<std::string> currentFolder() override { return inner_.currentFolder(); }
  std::optional<std::uint64_t> freeBytes(const std::string& dir) override {
    return inner_.freeBytes(dir);
  }
  int randomBytes(void* data, std::size_t size) override { return inner_.randomBytes(data, size); }
  // The base class has a default for this call that returns 0, so without this override a wrapped
  // host that keeps files would never be asked, and the compiler would not complain.
  int keepCommitted(const std::vector<CommittedFile>& files, std::string& reason) override {
    return inner_.keepCommitted(files, reason);
  }

 protected:
  // Const, yet it gives a host that can be changed: the constness of this object does not extend
  // to what its reference names.
  HostFiles& inner() const { return inner_; }

 private:
  HostFiles& inner_;
};

}  // namespace fenk::platform
