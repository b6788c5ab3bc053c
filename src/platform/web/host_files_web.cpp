// SPDX-License-Identifier: GPL-3.0-or-later
// The host's file system, with the work folder's lock, commits and free space in the
// browser's storage.
#include "platform/web/host_files_web.h"

#include <cerrno>

#include "platform/storage/forwarding_files.h"
#include "platform/web/page_bridge_web.h"

namespace fenk::platform {

namespace {

class WebHostFiles final : public ForwardingFiles {
 public:
  int close(int fd) override {
    if (fd == lockFd_) {
      lockFd_ = -1;
      web::giveUpSaveLock();
    }
    return inner().close(fd);
  }
  // The page has one lock: while this tab holds it, another lock of a folder is held
  // by this very save, as a second flock of a folder is held by the first.
  int lockFile(int fd, int wait_ms) override {
    if (lockFd_ >= 0 || !web::takeSaveLock(wait_ms)) return -EWOULDBLOCK;
    lockFd_ = fd;
    return 0;
  }
  std::optional<std::uint64_t> freeBytes(const std::string& dir) override {
    if (const std::optional<std::uint64_t> free = web::storageBytesFree()) return free;
    return inner().freeBytes(dir);
  }
  int keepCommitted(const std::vector<CommittedFile>& files, std::string& reason) override {
    return web::keepInStorage(files, reason) ? 0 : ENOSPC;
  }

 private:
  int lockFd_ = -1;  // the folder whose open holds the Web Lock
};

}  // namespace

HostFiles& webHostFiles() {
  static WebHostFiles host;
  return host;
}

}  // namespace fenk::platform
