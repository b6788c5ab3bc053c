// SPDX-License-Identifier: GPL-3.0-or-later
// The lock of a folder's saves (staging.h describes the save that holds it): two saves
// in one folder follow one another, and what crashed saves left is finished or removed
// only under it, so a live save's files are never taken for leftovers, whatever pid
// namespace it runs in.
//
// The lock is an advisory lock (HostFiles::lockFile) on the folder itself, so it
// leaves nothing in the folder and ends with the process that holds it, however that
// ends. A folder that the user may write but not read cannot be opened to lock it: its
// saves go unlocked, as they did before (no clean-up can read that folder either).
#pragma once

#include <sys/types.h>

#include <string>

namespace fenk::platform {

class HostFiles;

// How long a save waits for another save in its folder to end. A save holds the lock
// for milliseconds; this bounds the wait behind one that hangs on a slow disk.
inline constexpr int kSaveLockWait_ms = 10000;

struct FolderLock {
  int fd = -1;         // the folder, open while the lock is held (−1: one that may not be read)
  bool taken = false;  // the lock is held, or its folder may not be read
  dev_t device = 0;    // the folder, as the host identifies it
  ino_t folder = 0;
  bool held() const { return taken; }
};

// Takes the lock of `folder` into `lock` (which must not hold one), waiting up to
// `wait_ms` for another holder to give it up. 0, or the host error: EWOULDBLOCK when
// it was held all that time.
int lockFolder(HostFiles& host, const std::string& folder, int wait_ms, FolderLock& lock);

// Gives the lock up; nothing when `lock` holds none.
void unlockFolder(HostFiles& host, FolderLock& lock);

// True when `lock` is held and `folder` is the folder it locks (under any spelling).
bool locksFolder(HostFiles& host, const FolderLock& lock, const std::string& folder);

// Who holds the lock of `folder`, as the host's table of locks (/proc/locks) tells it:
// "process 1234 (fenk)", or empty when the host does not say.
std::string lockHolder(HostFiles& host, const std::string& folder);

// True when the host paths `a` and `b` name one folder; paths that cannot be looked up
// are compared as text.
bool sameFolder(HostFiles& host, const std::string& a, const std::string& b);

}  // namespace fenk::platform
