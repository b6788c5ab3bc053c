// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert's outputs through the staged save.
#include "output_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "audio_files.h"
#include "csv_files.h"
#include "platform/quit_signals.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/staged_commit.h"
#include "platform/storage/staged_names.h"
#include "platform/storage/staging.h"
#include "plot_picture.h"
#include "sigrok_files.h"

namespace fenk::convert {

namespace {

// Each kind of output takes its own route to disk from writeOutput. A pair goes through writePair
// with the platform's file layer switched to the given host, a session is written by name into a
// staged file and then committed, and the other kinds are built as bytes in memory and saved
// whole. The session and in-memory routes sweep the folder with removeLeftovers before writing.
// Helpers hand their reason back in a string, which writeOutput throws as a FileError; warnings go
// to stderr.
void warn(const std::vector<std::string>& warnings) {
  for (const auto& w : warnings) std::fprintf(stderr, "fenk-convert: warning: %s\n", w.c_str());
}

std::string cannotWrite(int hostErrno) {
  return std::string("cannot write it: ") + std::strerror(hostErrno);
}

// The reason of a save that failed with the host error `e` or `reason`.
std::string saveFailure(int e, const std::string& reason) {
  // EEXIST is tested first, so the hint about --force wins over a reason text the save also gave;
  // strerror is the last resort, for an empty reason.
  if (e == EEXIST) return "exists (--force replaces it)";
  if (!reason.empty()) return "cannot write it: " + reason;
  return cannotWrite(e);
}

// The process that made libzip's temporary file `name` beside a staged session:
// ".~NAME.<pid>.<n>.XXXXXX", six letters or digits at the end; 0 for any other name.
pid_t zipTempWriter(std::string_view name) {
  // For .~a.sr.123.4.Ab12Cd the last dot leaves Ab12Cd, six characters as required, and
  // .~a.sr.123.4 goes on to writerOf for the process number.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot - 1 != 6) return 0;
  for (const char c : name.substr(dot + 1))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
  return platform::writerOf(name.substr(0, dot));
}

// A session written by libsigrok into the staged file by its name, then flushed and
// committed. False with `error` set.
bool writeSessionFile(platform::HostFiles& host, const std::string& output,
                      const std::vector<const Pair*>& pairs, bool replace, std::string& error) {
  platform::Staging staging(host);
  platform::ResolvedName target;
  target.path = output;
  target.directory = platform::dirName(output);
  struct stat st {};
  // lstat does not follow a link, so a symbolic link counts as an existing target even when what
  // it points to is gone.
  target.exists = host.lstat(output, st) == 0;
  const platform::StagedOpen file = staging.open(target);
  if (file.fd < 0) {
    error = saveFailure(file.hostErrno, file.reason);
    return false;
  }
  // Only the name is needed from here on, since writeSession is given the path and not the
  // descriptor; close reports failure as a negative errno, hence the sign change.
  if (const int r = host.close(file.fd); r < 0) {
    staging.closed(file.names, false);
    error = cannotWrite(-r);
    return false;
  }
  removeLeftovers(host, target.directory, &staging.folderLock());
  std::vector<std::string> warnings;
  bool written = false;
  {
    // libzip writes the archive under a temporary name of its own and renames it over
    // ours: a quit signal waits for that, and then removes ours.
    const platform::QuitSignalsHeld held;
    written = writeSession(file.names.temp, pairs, error, warnings);
  }
  warn(warnings);
  int e = 0;
  if (written) {
    // The first descriptor would not do for the flush, as libzip has put another file under this
    // name; O_NOFOLLOW refuses a link there.
    const int fd = host.open(file.names.temp, O_RDONLY | O_NOFOLLOW, 0);
    e = fd < 0 ? -fd : -host.fsync(fd);
    if (fd >= 0) host.close(fd);
    if (e != 0) error = cannotWrite(e);
  } else if (host.stat(target.directory, st) != 0) {
    error = cannotWrite(errno);
  }
  // Reported for success and failure alike, and before commit, which runs only for a file both
  // written and flushed.
  staging.closed(file.names, written && e == 0);
  if (!written || e != 0) return false;
  const platform::CommitFailure f =
      staging.commit(replace ? platform::Placement::Replace : platform::Placement::FreeName);
  if (f.number == 0) return true;
  error = saveFailure(f.hostErrno, f.reason);
  return false;
}

}  // namespace

void removeLeftovers(platform::HostFiles& host, const std::string& folder,
                     const platform::FolderLock* held) {
  platform::finishInterruptedCommits(host, folder, held);
  std::vector<std::string> names;
  if (host.readFolder(folder, names) != 0) return;
  for (const std::string& name : names) {
    const pid_t pid = zipTempWriter(name);
    // Signal 0 only probes the process. ESRCH alone proves it gone; EPERM means it lives under
    // another user, so its file stays. The test for 0 comes first because kill would take 0 as the
    // caller's own process group.
    if (pid == 0 || !(::kill(pid, 0) != 0 && errno == ESRCH)) continue;
    struct stat st {};
    const std::string path = platform::joinPath(folder, name);
    if (host.lstat(path, st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      host.unlink(path);
  }
}

void writeOutput(platform::HostFiles& host, ToolPlatform& tool, const std::string& output, Kind out,
                 const std::vector<Pair>& pairs, const Options& o) {
  std::vector<const Pair*> list;
  for (const auto& p : pairs) list.push_back(&p);
  std::string error;
  if (out == Kind::Pair) {
    tool.io().files.useHostFiles(host);
    const bool written = writePair(tool, pairName(output), pairs[0], error);
    // Put back before the throw for a failed write, so that later work with the same tool does not
    // keep using this host.
    tool.io().files.useHostFiles(platform::systemHostFiles());
    if (!written) throw FileError{output, error};
    return;
  }
  if (out == Kind::Session) {
    if (!writeSessionFile(host, output, list, o.force, error)) throw FileError{output, error};
    return;
  }
  std::string bytes;
  if (out == Kind::Audio) {
    std::vector<std::string> warnings;
    const bool made = writeAudio(bytes, list, error, warnings);
    warn(warnings);
    if (!made) throw FileError{output, error};
  } else if (out == Kind::Csv) {
    bytes = csvText(list, o.raw);
  } else if (out == Kind::Png) {
    drawLoadedScreen(tool, pairs[0], pairs.size() > 1 ? &pairs[1] : nullptr);
    if (!screenPng(tool, o.scale.value_or(1), bytes))
      throw FileError{output, "cannot write it: the memory left is too little"};
  }
  removeLeftovers(host, platform::dirName(output));
  std::string reason;
  const int e = platform::saveWholeFile(
      host, output, bytes, o.force ? platform::Placement::Replace : platform::Placement::FreeName,
      &reason);
  if (e != 0) throw FileError{output, saveFailure(e, reason)};
}

}  // namespace fenk::convert
