// SPDX-License-Identifier: GPL-3.0-or-later
// Staged files put in place: a single rename, or a journal and its renames.
#include "platform/storage/staged_commit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <string_view>

#include "platform/diagnostics.h"
#include "platform/errors.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_names.h"

namespace fenk::platform {

namespace {

bool processIsGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A hidden file of the program's kind that the user may act on: an ordinary file of
// their own with no other name. Another user's journal or staged file is theirs
// (or was planted): it is neither carried out nor removed.
bool isOwnFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

void reportLeftAlone(const std::string& path, std::string_view what) {
  reportOnceToStandardError("fenk: " + shownValue(path) + ": " + std::string(what) +
                            " of another user's save: left alone");
}

CommitFailure failed(int hostErrno, const std::string& target) {
  return {failureForErrno(hostErrno), hostErrno, target, {}};
}

CommitFailure refused(const std::string& target, std::string why) {
  return {err::kPathFileAccess, 0, target, std::move(why)};
}

// Writes the journal for `targetName` in `dir` under a staged name of its own, in
// `temp`, flushed; 0 or the host error (errno) of the first failing call.
int writeJournal(HostFiles& host, const std::string& dir, const std::string& targetName,
                 const std::string& text, std::string& temp) {
  const int fd = createStagedFile(host, dir, targetName + std::string(kJournalSuffix), temp);
  if (fd < 0) return -fd;
  std::int64_t offset = 0;
  int failure = writeAll(host, fd, text.data(), text.size(), offset);
  if (failure == 0) {
    if (const int r = host.fsync(fd); r < 0) failure = -r;
  }
  if (const int r = host.close(fd); r < 0 && failure == 0) failure = -r;
  if (failure != 0) host.unlink(temp);
  return failure;
}

// The text of the journal `path`, when it is one of the user's own (isOwnFile), read
// through no link.
bool readOwnJournal(HostFiles& host, const std::string& path, std::string& out) {
  const int fd = host.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return false;
  struct stat st {};
  if (host.fstat(fd, st) != 0 || !isOwnFile(st)) {
    host.close(fd);
    return false;
  }
  char buf[4096];
  std::int64_t n = 0;
  try {
    while ((n = host.read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    n = -1;  // a journal too large for the memory left is no journal fenk wrote
  }
  host.close(fd);
  return n == 0;
}

// 0 or the host error; a folder that cannot be flushed (EINVAL) counts as flushed.
int syncDirectory(HostFiles& host, const std::string& dir) {
  const int fd = host.open(dir, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return 0;
  const int r = host.fsync(fd);
  host.close(fd);
  return r < 0 && r != -EINVAL ? -r : 0;
}

// The journal's text: the temporary file's name and the target's, each on a line of
// its own, for every rename; both are names in the journal's folder.
std::string journalText(const std::vector<StagedRename>& renames) {
  std::string text;
  for (const auto& r : renames) text += baseName(r.temp) + "\n" + baseName(r.target) + "\n";
  return text;
}

bool parseJournal(const std::string& text, std::vector<std::pair<std::string, std::string>>& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) return false;  // cut short: never completed, so never renamed
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() || lines.size() % 2 != 0) return false;
  for (std::size_t k = 0; k < lines.size(); k += 2) {
    const std::string& temp = lines[k];
    const std::string& target = lines[k + 1];
    const bool plain = temp.find('/') == std::string::npos &&
                       target.find('/') == std::string::npos && !target.empty() &&
                       temp.substr(0, kHiddenPrefix.size()) == kHiddenPrefix &&
                       !isJournalName(temp);
    if (!plain) return false;
    out.emplace_back(temp, target);
  }
  return true;
}

// Does the renames of a journal that stands; a temporary file that is gone was renamed
// already. 0 when every rename is done, flushed, and the journal removed; EIO when it
// is no journal of the user's own (another user's is reported, once, and left alone);
// otherwise the host error that stopped it, which is said once: the journal and its
// files stay for a later finish.
int finishJournal(HostFiles& host, const std::string& dir, const std::string& journal) {
  std::string text;
  std::vector<std::pair<std::string, std::string>> renames;
  if (!readOwnJournal(host, journal, text)) {
    struct stat st {};
    if (host.lstat(journal, st) == 0 && !isOwnFile(st)) reportLeftAlone(journal, "a journal");
    return EIO;
  }
  if (!parseJournal(text, renames)) return EIO;  // no journal of the program's own
  for (const auto& [temp, target] : renames) {
    struct stat st {};
    const std::string path = joinPath(dir, temp);
    if (host.lstat(path, st) == 0 && !isOwnFile(st)) {
      reportLeftAlone(path, "a staged file");
      return EIO;
    }
  }
  for (const auto& [temp, target] : renames) {
    const int r = host.rename(joinPath(dir, temp), joinPath(dir, target));
    if (r == 0 || r == -ENOENT) continue;
    reportOnceToStandardError("fenk: " + shownValue(joinPath(dir, target)) +
                              ": an interrupted save cannot be finished yet: " + std::strerror(-r));
    return -r;
  }
  if (const int failure = syncDirectory(host, dir)) return failure;
  host.unlink(journal);
  return 0;
}

// Before the first rename: every target must still be what the staging found, no file
// or a file the user may replace, so that no rename can fail for good halfway through
// the files (another user's link planted under a target's name meanwhile, say). The
// refusal of the first that is not, when one is not.
CommitFailure checkTargets(HostFiles& host, const std::vector<StagedRename>& renames) {
  for (const StagedRename& r : renames) {
    struct stat st {};
    if (host.lstat(r.target, st) != 0) continue;
    if (S_ISLNK(st.st_mode))
      return refused(r.target, "a link stands under the name now: nothing is replaced");
    if (!S_ISREG(st.st_mode))
      return refused(r.target, "no ordinary file stands under the name now: nothing is replaced");
    if (::geteuid() != 0 && isPlantedEntry(host, r.target, st))
      return refused(r.target,
                     "another user's file stands under the name now: nothing is replaced");
  }
  return {};
}

void removeTemps(HostFiles& host, const std::vector<StagedRename>& renames) {
  for (const auto& r : renames) host.unlink(r.temp);
}

// The files of a commit kept by the host (HostFiles::keepCommitted): its refusal, named
// by the first target, when it refuses.
CommitFailure keptByHost(HostFiles& host, std::vector<CommittedFile> files) {
  std::string reason;
  const int e = host.keepCommitted(files, reason);
  if (e == 0) return {};
  return {failureForErrno(e), e, files.front().as, std::move(reason)};
}

// One rename after another, then each folder flushed. A failing rename removes the
// temporary files from its own on; those renamed already stay.
CommitFailure renameInTurn(HostFiles& host, const std::vector<StagedRename>& renames) {
  std::set<std::string> directories;
  for (std::size_t k = 0; k < renames.size(); ++k) {
    if (const int r = host.rename(renames[k].temp, renames[k].target); r < 0) {
      for (std::size_t j = k; j < renames.size(); ++j) host.unlink(renames[j].temp);
      return failed(-r, renames[k].target);
    }
    directories.insert(renames[k].directory);
  }
  // The renames themselves reach the disk only with their folder.
  for (const std::string& dir : directories) {
    if (const int e = syncDirectory(host, dir)) {
      const auto in = std::find_if(renames.begin(), renames.end(),
                                   [&](const StagedRename& r) { return r.directory == dir; });
      return failed(e, in->target);
    }
  }
  return {};
}

// Several files of one folder: the journal first, then the renames; 0 or the host error.
int renameThroughJournal(HostFiles& host, const std::string& directory,
                         const std::vector<StagedRename>& renames) {
  const std::string journal = joinPath(directory, journalName(baseName(renames[0].target)));
  std::string journalTemp;
  int failure =
      writeJournal(host, directory, baseName(renames[0].target), journalText(renames), journalTemp);
  bool standing = false;
  if (failure == 0) {
    const int r = host.rename(journalTemp, journal);
    standing = r == 0;
    if (r < 0) failure = -r;
  }
  if (failure == 0) failure = syncDirectory(host, directory);
  if (failure != 0) {
    // Only this save's own journal is removed: one that a crashed save left under the
    // name stays for its finish until this one's took its place.
    if (!journalTemp.empty()) host.unlink(journalTemp);
    if (standing) host.unlink(journal);
    removeTemps(host, renames);
    return failure;
  }
  // From here on the new files win: a crash leaves the journal to finish the renames.
  for (const auto& r : renames) {
    if (host.rename(r.temp, r.target) < 0) return finishJournal(host, directory, journal);
  }
  failure = syncDirectory(host, directory);
  host.unlink(journal);
  return failure;
}

}  // namespace

CommitFailure commitRenames(HostFiles& host, const std::vector<StagedRename>& renames) {
  const bool oneFolder = std::all_of(renames.begin(), renames.end(), [&](const StagedRename& r) {
    return r.directory == renames.front().directory ||
           sameFolder(host, r.directory, renames.front().directory);
  });
  if (CommitFailure f = checkTargets(host, renames); f.number != 0) {
    removeTemps(host, renames);
    return f;
  }
  // Kept before any old file is gone: a host that refuses them leaves the old ones.
  std::vector<CommittedFile> files;
  for (const StagedRename& r : renames) files.push_back({r.temp, r.target});
  if (CommitFailure f = keptByHost(host, std::move(files)); f.number != 0) {
    removeTemps(host, renames);
    return f;
  }
  if (renames.size() > 1 && oneFolder) {
    const int e = renameThroughJournal(host, renames.front().directory, renames);
    return e == 0 ? CommitFailure{} : failed(e, renames.front().target);
  }
  return renameInTurn(host, renames);
}

CommitFailure commitUnderFreeName(HostFiles& host, const StagedRename& rename) {
  int e = -host.link(rename.temp, rename.target);
  if (e == EPERM || e == EOPNOTSUPP || e == EXDEV) {
    const int fd = host.open(rename.target, O_PATH | O_NOFOLLOW, 0);
    if (fd >= 0) {
      host.close(fd);
      e = EEXIST;
    } else {
      e = -host.rename(rename.temp, rename.target);
    }
  }
  host.unlink(rename.temp);  // after a link; gone already after a rename
  if (e != 0) return failed(e, rename.target);
  // The name was free: a host that refuses to keep the file gets it back free.
  if (CommitFailure f = keptByHost(host, {{rename.target, rename.target}}); f.number != 0) {
    host.unlink(rename.target);
    return f;
  }
  if (const int failure = syncDirectory(host, rename.directory))
    return failed(failure, rename.target);
  return {};
}

namespace {

// The folder's journals and leftovers of crashed saves, as it reads now; false when it
// cannot be read or holds none of them.
bool crashLeftovers(HostFiles& host, const std::string& directory,
                    std::vector<std::string>& journals, std::vector<std::string>& leftovers) {
  std::vector<std::string> names;
  journals.clear();
  leftovers.clear();
  if (host.readFolder(directory, names) != 0) return false;
  for (const std::string& name : names) {
    if (isJournalName(name)) journals.push_back(joinPath(directory, name));
    if (const pid_t pid = writerOf(name); pid != 0 && processIsGone(pid)) leftovers.push_back(name);
  }
  return !journals.empty() || !leftovers.empty();
}

// Runs `work` under the lock of `directory`: the one `held` when it locks that folder,
// otherwise one taken without waiting. False when another save holds it.
template <typename Work>
bool underFolderLock(HostFiles& host, const std::string& directory, const FolderLock* held,
                     Work work) {
  if (held != nullptr && locksFolder(host, *held, directory)) {
    work();
    return true;
  }
  FolderLock lock;
  const int e = lockFolder(host, directory, 0, lock);
  if (e == EWOULDBLOCK) return false;
  // A folder where no lock file can be made is one where nothing could be renamed or
  // removed either: the look is over.
  if (e != 0) return true;
  work();
  unlockFolder(host, lock);
  return true;
}

}  // namespace

FolderCleanUp finishInterruptedCommits(HostFiles& host, const std::string& directory,
                                       const FolderLock* held) {
  std::vector<std::string> journals;
  std::vector<std::string> leftovers;
  FolderCleanUp result;
  // Most folders hold nothing to do: they are looked at without the lock.
  if (!crashLeftovers(host, directory, journals, leftovers)) {
    result.searched = true;
    return result;
  }
  result.searched = underFolderLock(host, directory, held, [&] {
    // Read again under the lock: a save that ended meanwhile took its files along.
    if (!crashLeftovers(host, directory, journals, leftovers)) return;
    // The staged files of a journal that could not be finished are its new files: they
    // stay for the next finish.
    std::set<std::string> named;
    for (const auto& journal : journals) {
      if (finishJournal(host, directory, journal) == 0) continue;
      std::string text;
      std::vector<std::pair<std::string, std::string>> renames;
      if (readOwnJournal(host, journal, text) && parseJournal(text, renames))
        for (const auto& rename : renames) named.insert(rename.first);
    }
    // What a save that ended before its journal stood left behind: its staged files, or
    // the journal it was writing. Only the user's own ordinary files, never through a link.
    for (const std::string& name : leftovers) {
      struct stat st {};
      const std::string path = joinPath(directory, name);
      if (named.count(name) != 0 || host.lstat(path, st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (isOwnFile(st)) {
        host.unlink(path);
      } else {
        reportLeftAlone(path, "a staged file");
      }
    }
    result.finishedJournal = !journals.empty();
  });
  return result;
}

bool finishInterruptedCommitOf(HostFiles& host, const std::string& directory,
                               const std::string& targetName, const FolderLock* held) {
  const std::string journal = joinPath(directory, journalName(targetName));
  struct stat st {};
  if (host.lstat(journal, st) != 0) return false;
  bool finished = false;
  underFolderLock(host, directory, held, [&] {
    // Gone once the lock is ours: the live save it was part of ended well.
    if (host.lstat(journal, st) != 0) return;
    finished = finishJournal(host, directory, journal) == 0;
  });
  return finished;
}

ResolvedName resolveWithCommitsFinished(HostFiles& host, std::string_view name,
                                        std::set<std::string>& searchedFolders,
                                        const FolderLock& held) {
  ResolvedName r = resolveDosName(name, host);
  if (r.failure != 0) return r;
  // A name that is a symbolic link was saved through to the file it points to, so its
  // commits stand in that file's folder.
  std::string saved = r.path;
  if (r.exists && followLinks(host, r.path, saved) != 0) saved = r.path;
  const auto finish = [&](const std::string& folder, const std::string& file) {
    if (searchedFolders.count(folder) == 0) {
      const FolderCleanUp look = finishInterruptedCommits(host, folder, &held);
      if (look.searched) searchedFolders.insert(folder);
      return look.finishedJournal;
    }
    return finishInterruptedCommitOf(host, folder, baseName(file), &held);
  };
  bool finished = finish(r.directory, r.path);
  if (saved != r.path && finish(dirName(saved), saved)) finished = true;
  if (finished) r = resolveDosName(name, host);
  return r;
}

}  // namespace fenk::platform
