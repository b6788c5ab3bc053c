// SPDX-License-Identifier: GPL-3.0-or-later
// FaultyFiles: a stand-in for the host's file system that makes a chosen call fail: a
// disk that fills up after a given number of bytes (pwrite and write alike), an open,
// fsync, close, rename or unlink that fails with a given errno, a folder that cannot be
// read or made, a mode or owner the host refuses, a lock that another process holds.
// The file channel takes it through useHostFiles.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/forwarding_files.h"

namespace fenk::test {

// What a FaultyFiles makes fail. Paths are matched by substring; an empty pattern
// matches nothing.
struct FaultPlan {
  // Bytes that may still be written, over all files, before writes fail with
  // ENOSPC (a write that crosses the limit is cut short there). −1: no limit.
  std::int64_t diskFullAfterBytes = -1;
  int diskFullErrno = ENOSPC;           // or EFBIG: the file would grow too large
  std::string failOpenOf;               // an open of a path containing this fails with openErrno
  int openErrno = 13;                   // EACCES
  bool failOpenOnlyForWriting = false;  // … only when the open asks for writing
  int fsyncErrno = 0;                   // non-zero: every fsync fails so
  int fsyncDelay_ms = 0;                // every fsync takes this long first (a slow disk)
  int truncateErrno = 0;                // non-zero: every truncate fails so
  int closeErrno = 0;          // non-zero: every close fails so (the descriptor is still released)
  int renameErrno = 0;         // non-zero: every rename fails so
  std::string renameOnlyOnto;  // … or, when set, only a rename onto a path containing this
  std::string failUnlinkOf;    // an unlink of a path containing this fails with unlinkErrno
  int unlinkErrno = 1;         // EPERM
  std::string failFolderReadOf;  // a folder read of a path containing this fails with EIO
  std::string failMakeFolderOf;  // making a folder whose path contains this fails with EACCES
  int fchmodErrno = 0;           // non-zero: every fchmod fails so
  int fchownErrno = 0;           // non-zero: every fchown fails so
  int lockErrno = 0;             // non-zero: every lockFile fails so, at once
  int lockWaitCap_ms = -1;       // ≥ 0: no lock is waited for longer than this
  int randomErrno = 0;           // non-zero: the source of unpredictable numbers fails so
  std::optional<std::uint64_t> freeBytes;  // reported free space, when set
  // Called before every open with its path: lets a test act at a chosen moment of a
  // sequence (press ESC once the sample file is open, for instance).
  std::function<void(const std::string& path)> onOpen;
};

// Passes every call to `inner` unless the plan makes it fail; counts what it saw.
class FaultyFiles final : public platform::ForwardingFiles {
 public:
  explicit FaultyFiles(FaultPlan plan, platform::HostFiles& inner = platform::systemHostFiles())
      : ForwardingFiles(inner), plan_(std::move(plan)) {}

  int open(const std::string& path, int flags, unsigned mode) override;
  std::int64_t read(int fd, void* data, std::size_t size) override;
  std::int64_t pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) override;
  std::int64_t write(int fd, const void* data, std::size_t size) override;
  int fsync(int fd) override;
  int truncate(int fd, std::int64_t size) override;
  int close(int fd) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int lockFile(int fd, int wait_ms) override;
  int readFolder(const std::string& dir, std::vector<std::string>& names) override;
  int makeFolder(const std::string& path, mode_t mode) override;
  std::optional<std::uint64_t> freeBytes(const std::string& dir) override;
  int randomBytes(void* data, std::size_t size) override;

  FaultPlan& plan() { return plan_; }
  std::int64_t bytesWritten() const { return written_; }
  // Bytes read from the files whose paths contain `pattern`, over all their opens.
  std::int64_t bytesReadFrom(const std::string& pattern) const;
  int fsyncCalls() const { return fsyncs_; }
  int renameCalls() const { return renames_; }
  // The mode and owner calls made, failed ones included.
  int fchmodCalls() const { return fchmods_; }
  int fchownCalls() const { return fchowns_; }
  // The lock calls made, failed ones included, and how long each was to wait.
  int lockCalls() const { return static_cast<int>(lockWaits_.size()); }
  const std::vector<int>& lockWaits() const { return lockWaits_; }
  // The folder reads of paths containing `pattern`, failed ones included.
  int folderReadsOf(const std::string& pattern) const;

 private:
  // The bytes a write may still take (≤ 0: none), `size` cut to them; 1 without a limit.
  std::int64_t roomFor(std::size_t& size) const;

  FaultPlan plan_;
  std::int64_t written_ = 0;
  std::map<int, std::string> openPaths_;               // by descriptor
  std::map<std::string, std::int64_t> bytesReadFrom_;  // by path
  int fsyncs_ = 0;
  int renames_ = 0;
  int fchmods_ = 0;
  int fchowns_ = 0;
  std::vector<int> lockWaits_;
  std::vector<std::string> folderReads_;
};

}  // namespace fenk::test
