// The file channel on the host file system.
#include "platform/storage/file_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/screen/screen.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/printer_routes.h"
#include "platform/storage/staged_commit.h"
#include "platform/storage/text_forms.h"
#include "platform/trap.h"
#include "state/number_text.h"

namespace fenk::platform {

namespace {

// Text output is written out whenever this much has been collected, and at close.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;
// A binary image may not grow beyond this; a write past it reports a full disk, and
// the bytes of a file beyond it read as its end.
constexpr std::int64_t kMaxImage = std::int64_t{1} << 28;
// A text file (configuration, description) is read up to this many bytes: far more
// than any such file holds (fenk writes them in under 200 bytes).
constexpr std::size_t kTextFileBound = std::size_t{1} << 16;
// A binary file is read in pieces of at most this size, as far as it is used.
constexpr std::size_t kReadPiece = std::size_t{1} << 16;
constexpr int kListingWidth = 18;

// Reasons in the lines on standard error for failures of the channel's own making.
constexpr std::string_view kPositionBelowOne = "a byte position below 1";
constexpr std::string_view kReadOnly = "the file could be opened for reading only";
constexpr std::string_view kWriteOnly = "the file could be opened for writing only";
constexpr std::string_view kImageLimit = "the file would grow beyond 256 MiB";
constexpr std::string_view kNoMemory = "not enough memory";

// 0 or the host error (errno) that stopped the write; a write that takes no bytes is a
// full disk.
int writeAll(HostFiles& host, int fd, const char* p, std::size_t n, std::int64_t& offset) {
  while (n > 0) {
    const std::int64_t r = host.pwrite(fd, p, n, offset);
    if (r < 0) return static_cast<int>(-r);
    if (r == 0) return ENOSPC;
    p += r;
    n -= static_cast<std::size_t>(r);
    offset += r;
  }
  return 0;
}

// Reads the file into `out` up to `limit` bytes; 0 or the host error (ENOMEM when it
// does not fit in the memory left). `longer` tells whether the file holds more (one
// byte more is read to know). A regular file has ended when a read comes back short,
// which spares the one more read that would only find the end.
int readBounded(HostFiles& host, int fd, std::string& out, std::size_t limit, bool regularFile,
                bool& longer) {
  out.clear();
  longer = false;
  char buf[4096];
  try {
    for (;;) {
      const std::size_t want = std::min(sizeof buf, limit - out.size());
      if (want == 0) {
        const std::int64_t r = host.read(fd, buf, 1);
        if (r < 0) return static_cast<int>(-r);
        longer = r > 0;
        return 0;
      }
      const std::int64_t r = host.read(fd, buf, want);
      if (r < 0) return static_cast<int>(-r);
      if (r == 0) return 0;
      out.append(buf, static_cast<std::size_t>(r));
      if (regularFile && r < static_cast<std::int64_t>(want)) return 0;
    }
  } catch (const std::bad_alloc&) {
    std::string().swap(out);
    return ENOMEM;
  }
}

// Grows the binary image to `size` bytes with zeros; false when memory ran out.
bool grown(std::string& image, std::size_t size) {
  try {
    image.resize(size, '\0');
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Gives a new file the owner and group of the file it replaces, as far as the user may:
// root both, anyone else the group when a member of it (otherwise it keeps the user's).
void takeOwner(int fd, const struct stat& old) {
  const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
  if (owner == static_cast<uid_t>(-1) && old.st_gid == ::getegid()) return;
  if (::fchown(fd, owner, old.st_gid) != 0) return;
}

bool isPermissionError(std::int64_t r) {
  return r == -EACCES || r == -EPERM || r == -EROFS;
}

// The operation an open stands for, in the line on standard error.
std::string_view openVerb(FileMode mode, bool staged) {
  if (staged) return "saving";
  switch (mode) {
    case FileMode::Input:
      return "reading";
    case FileMode::Output:
      return "writing";
    case FileMode::Binary:
      break;
  }
  return "opening";
}

std::string printerSubject(const PrinterDevices& printers, int n) {
  return "LPT" + std::to_string(n) + " (" + printers.routeOf(n) + ")";
}

}  // namespace

namespace {

// The name resolved once any save that a crash interrupted in its folder is finished.
// A folder is searched for journals the first time the channel uses it; after that,
// only the journal a save of this very name would have left is looked for (a crash
// can only have left it between two runs, or another program's fenk in between).
ResolvedName resolveFinished(HostFiles& host, std::string_view name,
                             std::set<std::string>& searchedFolders) {
  ResolvedName r = resolveDosName(name);
  if (r.failure != 0) return r;
  // A name that is a symbolic link was saved through to the file it points to, so its
  // commits stand in that file's folder.
  std::string saved = r.path;
  if (r.exists && followLinks(r.path, saved) != 0) saved = r.path;
  const auto finish = [&](const std::string& folder, const std::string& file) {
    if (searchedFolders.insert(folder).second) return finishInterruptedCommits(host, folder);
    return finishInterruptedCommitOf(host, folder, baseName(file));
  };
  bool finished = finish(r.directory, r.path);
  if (saved != r.path && finish(dirName(saved), saved)) finished = true;
  if (finished) r = resolveDosName(name);
  return r;
}

}  // namespace

struct FileChannel::Impl {
  enum class Kind { Closed, Input, Output, Binary, Printer };
  HostFiles* host = &systemHostFiles();
  Kind kind = Kind::Closed;
  int fd = -1;
  bool staged = false;
  std::string path;       // the file written at close (the temporary one when staged)
  std::string target;     // staged: the name it replaces
  std::string directory;  // staged: the folder holding both
  std::string data;       // input: the file; output: bytes not yet written; binary: the image
  std::size_t pos = 0;    // input: next byte to read; binary: writeBytes position
  std::int64_t written = 0;
  bool canRead = false;
  bool canWrite = false;
  std::size_t dirtyLo = SIZE_MAX;
  std::size_t dirtyHi = 0;
  bool eof = false;
  // binary: whether the image holds the whole file (the rest of it is read as far as it
  // is used), and whether the file is a regular one (a short read is its end)
  bool fileEnded = false;
  bool regular = false;
  int writeFailure = 0;  // output: the failure of an earlier write-out, reported again by
  int writeErrno = 0;    // later writes, and its host error
  int printer = 0;       // the printer device open on the channel, 1 … 3
  // Why the step that failed last failed, for the line on standard error: the host's
  // error, or the reason in words.
  int hostErrno = 0;
  std::string reason;
  // The file whose open failed last, until closeFiles: the reads and writes that follow
  // on the closed channel name it.
  std::string failedOpen;
  std::string_view failedOpenVerb;
  // A line for standard error that an open left (a text file read only in part).
  std::string notice;
  std::vector<StagedRename> stagedFiles;
  // The name that fileExists last found, for the openFile that follows it at once:
  // the loaders test for a file and then open it, and the second look-up would find
  // the same entry. Any other channel operation forgets it.
  std::string foundName;
  ResolvedName found;
  // Folders already searched for the journals of interrupted saves.
  std::set<std::string> searchedFolders;
  bool stagingFailed = false;
  unsigned tempCounter = 0;

  void reset() {
    kind = Kind::Closed;
    fd = -1;
    staged = false;
    path.clear();
    target.clear();
    directory.clear();
    data.clear();
    data.shrink_to_fit();
    pos = 0;
    written = 0;
    canRead = canWrite = false;
    dirtyLo = SIZE_MAX;
    dirtyHi = 0;
    fileEnded = false;
    regular = false;
    writeFailure = 0;
    writeErrno = 0;
    printer = 0;
  }

  int hostFailure(int e) {
    hostErrno = e;
    return failureForErrno(e);
  }
  // A file that cannot be created because the folder it is to be in is missing is 76.
  int createFailure(int e) {
    hostErrno = e;
    return e == ENOENT ? err::kPathNotFound : failureForErrno(e);
  }
  int ownFailure(int number, std::string why) {
    reason = std::move(why);
    return number;
  }

  // Writes the collected output; 0 or the failure number.
  int flushOutput() {
    std::int64_t offset = written;
    const int e = writeAll(*host, fd, data.data(), data.size(), offset);
    written = offset;
    data.clear();
    return e == 0 ? 0 : hostFailure(e);
  }

  // Binary: reads the file's bytes into the image up to byte `end` (stopping at the
  // file's end or kMaxImage), so that what the channel reads or writes there stands on
  // the file's own bytes; no byte beyond is read. 0 or the failure number.
  int loadUpTo(std::size_t end) {
    end = std::min(end, static_cast<std::size_t>(kMaxImage));
    while (!fileEnded && data.size() < end) {
      const std::size_t held = data.size();
      const std::size_t want = std::min(end - held, kReadPiece);
      if (!grown(data, held + want)) return hostFailure(ENOMEM);
      const std::int64_t r = host->read(fd, data.data() + held, want);
      data.resize(held + static_cast<std::size_t>(std::max<std::int64_t>(r, 0)));
      if (r < 0) return hostFailure(static_cast<int>(-r));
      if (r == 0 || (regular && r < static_cast<std::int64_t>(want))) fileEnded = true;
    }
    return 0;
  }

  void markDirty(std::size_t lo, std::size_t hi) {
    dirtyLo = std::min(dirtyLo, lo);
    dirtyHi = std::max(dirtyHi, hi);
  }

  // The opens by mode, of a resolved name that is no folder: 0, or the failure number
  // with the channel left closed.
  // Staged: a new hidden file beside the target, renamed over it at commitStaged.
  // A symbolic link is saved through: the file it points to is the one replaced, by a
  // temporary file in that file's folder, and the link stays. The new file takes the
  // old one's mode, and its owner and group as far as the user may give them (root:
  // both; anyone else: the group, when a member of it).
  int openStaged(const ResolvedName& r, FileMode mode) {
    std::string replaced = r.path;
    if (r.exists) {
      if (const int e = followLinks(r.path, replaced)) return hostFailure(e);
    }
    struct stat old {};
    const bool exists = ::lstat(replaced.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
      return ownFailure(err::kPathFileAccess, "not an ordinary file");
    // The target must be one the user may replace: a write-protected file stays.
    if (exists) {
      const int probe = host->open(replaced, O_WRONLY, 0);
      if (probe < 0) return hostFailure(-probe);
      host->close(probe);
    }
    const std::string folder = replaced == r.path ? r.directory : dirName(replaced);
    const std::string stem =
        std::string(kHiddenPrefix) + baseName(replaced) + "." + std::to_string(::getpid()) + ".";
    std::int64_t newFd = -EEXIST;
    std::string temp;
    for (int attempt = 0; attempt < 100 && newFd == -EEXIST; ++attempt) {
      temp = joinPath(folder, stem + std::to_string(tempCounter++));
      newFd = host->open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    }
    if (newFd < 0) return createFailure(static_cast<int>(-newFd));
    if (exists) {
      takeOwner(static_cast<int>(newFd), old);
      ::fchmod(static_cast<int>(newFd), old.st_mode & 07777);
    }
    fd = static_cast<int>(newFd);
    fileEnded = true;  // new and empty
    staged = true;
    path = temp;
    target = replaced;
    directory = folder;
    canRead = canWrite = true;
    kind = mode == FileMode::Output ? Kind::Output : Kind::Binary;
    return 0;
  }

  int openInput(const ResolvedName& r) {
    if (!r.exists) return hostFailure(ENOENT);
    const int newFd = host->open(r.path, O_RDONLY, 0);
    if (newFd < 0) return hostFailure(-newFd);
    std::string contents;
    bool longer = false;
    const int readError = readBounded(*host, newFd, contents, kTextFileBound, r.isRegular, longer);
    host->close(newFd);
    if (readError != 0) return hostFailure(readError);
    if (longer)
      notice = "fenk: reading " + shownValue(r.path) + ": the file holds more than " +
               std::to_string(kTextFileBound) +
               " bytes, more than any text file of fenk's; only those are read";
    data = std::move(contents);
    path = r.path;
    kind = Kind::Input;
    return 0;
  }

  int openOutput(const ResolvedName& r) {
    const int newFd = host->open(r.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (newFd < 0) return createFailure(-newFd);
    fd = newFd;
    path = r.path;
    canWrite = true;
    kind = Kind::Output;
    return 0;
  }

  // Read and write; a file that may not be opened for both is opened for writing only
  // or, failing that, for reading only.
  int openBinary(const ResolvedName& r) {
    int newFd = host->open(r.path, O_RDWR | O_CREAT, 0666);
    canRead = canWrite = true;
    if (isPermissionError(newFd) && r.exists) {
      newFd = host->open(r.path, O_WRONLY, 0);
      canRead = false;
      if (isPermissionError(newFd)) {
        newFd = host->open(r.path, O_RDONLY, 0);
        canRead = true;
        canWrite = false;
      }
    }
    if (newFd < 0) {
      canRead = canWrite = false;
      return createFailure(-newFd);
    }
    // The file's bytes are read as they are used (loadUpTo).
    fileEnded = !canRead;
    regular = r.isRegular;
    fd = newFd;
    path = r.path;
    kind = Kind::Binary;
    return 0;
  }
};

namespace {

// The next field of the input channel into `field` (none at the end of the file);
// false when it did not fit in memory, which has been reported as failure 7.
bool readFieldOrFail(Trap& trap, FileChannel::Impl& c, FieldKind kind,
                     std::optional<std::string>& field) {
  try {
    field = readField(c.data, c.pos, kind);
    return true;
  } catch (const std::bad_alloc&) {
    trap.fail(err::kOutOfMemory, {"reading", c.path, 0, std::string(kNoMemory)});
    return false;
  }
}

}  // namespace

FileChannel::FileChannel(Trap& trap, Screen& screen, PrinterDevices& printers)
    : trap_(trap), screen_(screen), printers_(printers), impl_(std::make_unique<Impl>()) {}

FileChannel::~FileChannel() {
  Impl& c = *impl_;
  if (c.kind == Impl::Kind::Printer) printers_.close();
  discardStaged();
  if (c.fd >= 0) c.host->close(c.fd);
}

void FileChannel::useHostFiles(HostFiles& host) {
  impl_->host = &host;
}

bool FileChannel::isOpen() const {
  return impl_->kind != Impl::Kind::Closed;
}

void FileChannel::openFile(std::string_view name, FileMode mode, Replace how) {
  Impl& c = *impl_;
  const bool staged = how == Replace::Staged && mode != FileMode::Input;
  if (c.kind != Impl::Kind::Closed) {
    trap_.fail(err::kFileAlreadyOpen, {std::string(openVerb(mode, staged)), std::string(name), 0,
                                       "another file is still open on the channel"});
    return;
  }
  c.failedOpen.clear();
  if (const int n = printerNumber(name)) {
    if (const int r = printers_.open(n)) {
      trap_.fail(r, {"printing to", printerSubject(printers_, n), printers_.failureErrno(),
                     printers_.failureReason()});
      return;
    }
    c.kind = Impl::Kind::Printer;
    c.printer = n;
    return;
  }
  std::string subject = hostSpelling(name);
  auto fail = [&](int number) {
    if (staged) c.stagingFailed = true;
    c.failedOpen = subject;
    c.failedOpenVerb = openVerb(mode, staged);
    trap_.fail(number, {std::string(openVerb(mode, staged)), subject, c.hostErrno, c.reason});
    c.hostErrno = 0;
    c.reason.clear();
  };
  const ResolvedName r = !impl_->foundName.empty() && impl_->foundName == name
                             ? impl_->found
                             : resolveFinished(*c.host, name, c.searchedFolders);
  impl_->foundName.clear();
  if (r.failure != 0) {
    c.reason = r.failure == err::kPathNotFound ? "a folder in the name does not exist"
                                               : "not a name a file can have";
    return fail(r.failure);
  }
  subject = r.path;
  if (r.isDirectory) return fail(c.ownFailure(err::kPathFileAccess, "it is a folder"));

  int failure = 0;
  if (staged) {
    failure = c.openStaged(r, mode);
  } else if (mode == FileMode::Input) {
    failure = c.openInput(r);
  } else if (mode == FileMode::Output) {
    failure = c.openOutput(r);
  } else {
    failure = c.openBinary(r);
  }
  if (failure != 0) fail(failure);
  if (!c.notice.empty()) trap_.notice(c.notice);
  c.notice.clear();
}

void FileChannel::closeFiles() {
  impl_->foundName.clear();
  Impl& c = *impl_;
  c.failedOpen.clear();
  int failure = 0;
  switch (c.kind) {
    case Impl::Kind::Closed:
      return;
    case Impl::Kind::Printer: {
      const int n = c.printer;
      c.reset();
      if (const int r = printers_.close())
        trap_.fail(r, {"printing to", printerSubject(printers_, n), printers_.failureErrno(),
                       printers_.failureReason()});
      return;
    }
    case Impl::Kind::Input:
      c.reset();
      return;
    case Impl::Kind::Output:
      if (c.writeFailure == 0) failure = c.flushOutput();
      break;
    case Impl::Kind::Binary:
      if (c.canWrite && c.dirtyLo < c.dirtyHi) {
        std::int64_t offset = static_cast<std::int64_t>(c.dirtyLo);
        if (const int e =
                writeAll(*c.host, c.fd, c.data.data() + c.dirtyLo, c.dirtyHi - c.dirtyLo, offset))
          failure = c.hostFailure(e);
      }
      break;
  }
  if (failure == 0 && c.writeFailure == 0 && c.staged) {
    if (const int r = c.host->fsync(c.fd); r < 0) failure = c.hostFailure(-r);
  }
  if (const int r = c.host->close(c.fd); r < 0 && failure == 0) failure = c.hostFailure(-r);
  if (c.staged) {
    if (failure != 0 || c.writeFailure != 0) {
      c.host->unlink(c.path);
      c.stagingFailed = true;
    } else {
      c.stagedFiles.push_back({c.path, c.target, c.directory});
    }
  }
  if (failure == 0) {
    c.reset();
    return;
  }
  const FailureDetail detail = failureDetail("writing", {});
  c.reset();
  trap_.fail(failure, detail);
}

void FileChannel::commitStaged() {
  impl_->foundName.clear();
  Impl& c = *impl_;
  closeFiles();
  if (c.stagingFailed) {
    discardStaged();
    return;
  }
  const std::vector<StagedRename> renames = std::move(c.stagedFiles);
  c.stagedFiles.clear();
  if (const CommitFailure f = commitRenames(*c.host, renames); f.number != 0)
    trap_.fail(f.number, {"saving", f.target, f.hostErrno, {}});
}

void FileChannel::discardStaged() {
  impl_->foundName.clear();
  Impl& c = *impl_;
  if (c.staged && c.fd >= 0) {
    c.host->close(c.fd);
    c.host->unlink(c.path);
    c.reset();
  }
  for (const StagedRename& f : c.stagedFiles) c.host->unlink(f.temp);
  c.stagedFiles.clear();
  c.stagingFailed = false;
}

void FileChannel::writeText(std::string_view bytes, std::string_view end) {
  Impl& c = *impl_;
  if (c.kind == Impl::Kind::Closed) return fail(err::kBadFileNumber, "writing");
  if (c.kind == Impl::Kind::Printer) {
    std::string all(bytes);
    all += end;
    if (const int r = printers_.write(all)) fail(r, "printing to");
    return;
  }
  if (c.kind != Impl::Kind::Output) return fail(err::kBadFileMode, "writing");
  if (c.writeFailure != 0) {
    c.hostErrno = c.writeErrno;
    return fail(c.writeFailure, "writing");
  }
  try {
    if (c.data.capacity() < kFlushAt) c.data.reserve(kFlushAt + 4096);
    c.data.append(bytes);
    c.data.append(end);
  } catch (const std::bad_alloc&) {
    return fail(err::kOutOfMemory, "writing", kNoMemory);
  }
  if (c.data.size() >= kFlushAt) {
    if (const int r = c.flushOutput()) {
      c.writeFailure = r;
      c.writeErrno = c.hostErrno;
      fail(r, "writing");
    }
  }
}

void FileChannel::writeTextLine(std::string_view text) {
  writeText(text, "\r\n");
}
void FileChannel::writeTextLine(std::int16_t value) {
  writeText(state::numberText(value), " \r\n");
}
void FileChannel::writeTextLine(state::Fixed4 value) {
  writeText(state::fixed4Text(value), " \r\n");
}

bool FileChannel::readableChannel(bool textInput, std::string_view verb) {
  const Impl& c = *impl_;
  if (c.kind == Impl::Kind::Closed) {
    fail(err::kBadFileNumber, verb);
    return false;
  }
  if (c.kind != (textInput ? Impl::Kind::Input : Impl::Kind::Binary)) {
    fail(err::kBadFileMode, verb);
    return false;
  }
  return true;
}

FailureDetail FileChannel::failureDetail(std::string_view verb, std::string_view why) {
  Impl& c = *impl_;
  FailureDetail d;
  d.hostErrno = c.hostErrno;
  d.reason = why.empty() ? c.reason : std::string(why);
  c.hostErrno = 0;
  c.reason.clear();
  if (c.kind == Impl::Kind::Printer) {
    d.operation = "printing to";
    d.subject = printerSubject(printers_, c.printer);
    d.hostErrno = printers_.failureErrno();
    d.reason = printers_.failureReason();
    return d;
  }
  d.operation = c.staged ? "saving" : std::string(verb);
  d.subject = c.staged ? c.target : c.path;
  if (c.kind == Impl::Kind::Closed && c.failedOpen.empty()) d.reason = "no file is open";
  if (c.kind == Impl::Kind::Closed && !c.failedOpen.empty()) {
    d.operation = c.failedOpenVerb;
    d.subject = c.failedOpen;
    d.reason = "the file is not open: its open failed";
  }
  return d;
}

void FileChannel::fail(int number, std::string_view verb, std::string_view why) {
  const Impl& c = *impl_;
  if (why.empty() && number == err::kBadFileMode) {
    why = c.kind == Impl::Kind::Input    ? "the file is open for reading text"
          : c.kind == Impl::Kind::Output ? "the file is open for writing text"
                                         : "the file is open for bytes at positions";
  }
  trap_.fail(number, failureDetail(verb, why));
}

void FileChannel::readTextField(std::int16_t& target) {
  if (!readableChannel(true, "reading")) return;
  std::optional<std::string> f;
  if (!readFieldOrFail(trap_, *impl_, FieldKind::Number, f)) return;
  if (f) {
    target = state::numberToInt16(*f);
  } else {
    fail(err::kInputPastEnd, "reading", "the file ends before the value to be read");
  }
}

void FileChannel::readTextField(state::Fixed4& target) {
  if (!readableChannel(true, "reading")) return;
  std::optional<std::string> f;
  if (!readFieldOrFail(trap_, *impl_, FieldKind::Number, f)) return;
  if (f) {
    target = state::numberToFixed4(*f);
  } else {
    fail(err::kInputPastEnd, "reading", "the file ends before the value to be read");
  }
}

void FileChannel::readTextField(std::string& target) {
  if (!readableChannel(true, "reading")) return;
  std::optional<std::string> f;
  if (!readFieldOrFail(trap_, *impl_, FieldKind::String, f)) return;
  if (f) {
    target = std::move(*f);
  } else {
    fail(err::kInputPastEnd, "reading", "the file ends before the value to be read");
  }
}

void FileChannel::readTextLine(std::string& target) {
  if (!readableChannel(true, "reading")) return;
  std::optional<std::string> line;
  try {
    line = readLine(impl_->data, impl_->pos);
  } catch (const std::bad_alloc&) {
    return fail(err::kOutOfMemory, "reading", kNoMemory);
  }
  if (line) {
    target = std::move(*line);
  } else {
    fail(err::kInputPastEnd, "reading", "the file ends before the value to be read");
  }
}

void FileChannel::writeWordAt(std::int32_t position, std::int16_t value) {
  Impl& c = *impl_;
  if (!readableChannel(false, "writing")) return;
  if (position < 1) return fail(err::kBadRecordNumber, "writing", kPositionBelowOne);
  if (!c.canWrite) return fail(err::kPathFileAccess, "writing", kReadOnly);
  const auto offset = static_cast<std::size_t>(position - 1);
  if (static_cast<std::int64_t>(offset) + 2 > kMaxImage)
    return fail(err::kDiskFull, "writing", kImageLimit);
  if (const int r = c.loadUpTo(offset + 2)) return fail(r, "reading");
  if (c.data.size() < offset + 2 && !grown(c.data, offset + 2))
    return fail(err::kOutOfMemory, "writing", kNoMemory);
  const auto word = static_cast<std::uint16_t>(value);
  c.data[offset] = static_cast<char>(word & 0xFF);
  c.data[offset + 1] = static_cast<char>(word >> 8);
  c.markDirty(offset, offset + 2);
}

void FileChannel::writeWordsAt(std::int32_t position, std::span<const std::int16_t> values) {
  Impl& c = *impl_;
  if (values.empty()) return;
  if (!readableChannel(false, "writing")) return;
  if (position < 1) return fail(err::kBadRecordNumber, "writing", kPositionBelowOne);
  if (!c.canWrite) return fail(err::kPathFileAccess, "writing", kReadOnly);
  const auto offset = static_cast<std::size_t>(position - 1);
  // The words that fit below the limit; the first beyond it fails as writeWordAt's would.
  const std::int64_t room = kMaxImage - 1 - static_cast<std::int64_t>(offset);
  const std::size_t fit = room <= 0 ? 0 : std::min(values.size(), static_cast<std::size_t>(room));
  if (fit > 0) {
    const std::size_t end = offset + fit + 1;
    if (const int r = c.loadUpTo(end)) return fail(r, "reading");
    if (c.data.size() < end && !grown(c.data, end))
      return fail(err::kOutOfMemory, "writing", kNoMemory);
    char* out = c.data.data() + offset;
    for (std::size_t k = 0; k < fit; ++k) out[k] = static_cast<char>(values[k] & 0xFF);
    out[fit] = static_cast<char>(static_cast<std::uint16_t>(values[fit - 1]) >> 8);
    c.markDirty(offset, end);
  }
  if (fit < values.size()) fail(err::kDiskFull, "writing", kImageLimit);
}

void FileChannel::readWordAt(std::int32_t position, std::int16_t& target) {
  Impl& c = *impl_;
  if (!readableChannel(false, "reading")) return;
  if (position < 1) return fail(err::kBadRecordNumber, "reading", kPositionBelowOne);
  if (!c.canRead) return fail(err::kPathFileAccess, "reading", kWriteOnly);
  const auto offset = static_cast<std::size_t>(position - 1);
  if (const int r = c.loadUpTo(offset + 2)) return fail(r, "reading");
  const auto byteAt = [&](std::size_t k) -> unsigned {
    return k < c.data.size() ? static_cast<unsigned char>(c.data[k]) : 0u;
  };
  c.eof = offset + 2 > c.data.size();
  target = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(byteAt(offset) | (byteAt(offset + 1) << 8)));
}

bool FileChannel::atEndOfFile() const {
  return impl_->eof;
}

std::size_t FileChannel::readBytesAt(std::int32_t position, std::span<std::uint8_t> out) {
  Impl& c = *impl_;
  if (!readableChannel(false, "reading")) return 0;
  if (position < 1) {
    fail(err::kBadRecordNumber, "reading", kPositionBelowOne);
    return 0;
  }
  if (!c.canRead) {
    fail(err::kPathFileAccess, "reading", kWriteOnly);
    return 0;
  }
  const auto offset = static_cast<std::size_t>(position - 1);
  if (const int r = c.loadUpTo(offset + out.size())) {
    fail(r, "reading");
    return 0;
  }
  const std::size_t held =
      offset < c.data.size() ? std::min(out.size(), c.data.size() - offset) : 0;
  std::copy_n(c.data.data() + (held > 0 ? offset : 0), held, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(held), out.end(), std::uint8_t{0});
  c.eof = held < out.size();
  return held;
}

void FileChannel::writeBytes(std::string_view bytes) {
  Impl& c = *impl_;
  if (c.kind == Impl::Kind::Printer) {
    if (const int r = printers_.write(bytes)) fail(r, "printing to");
    return;
  }
  if (!readableChannel(false, "writing")) return;
  if (!c.canWrite) return fail(err::kPathFileAccess, "writing", kReadOnly);
  if (static_cast<std::int64_t>(c.pos + bytes.size()) > kMaxImage)
    return fail(err::kDiskFull, "writing", kImageLimit);
  if (const int r = c.loadUpTo(c.pos + bytes.size())) return fail(r, "reading");
  if (c.data.size() < c.pos + bytes.size() && !grown(c.data, c.pos + bytes.size()))
    return fail(err::kOutOfMemory, "writing", kNoMemory);
  std::copy(bytes.begin(), bytes.end(), c.data.begin() + static_cast<std::ptrdiff_t>(c.pos));
  c.markDirty(c.pos, c.pos + bytes.size());
  c.pos += bytes.size();
}

bool FileChannel::fileExists(std::string_view name) {
  if (printerNumber(name) != 0) return false;
  ResolvedName r = resolveFinished(*impl_->host, name, impl_->searchedFolders);
  const bool exists = r.failure == 0 && r.isRegular;
  impl_->foundName = exists ? std::string(name) : std::string();
  if (exists) impl_->found = std::move(r);
  return exists;
}

void FileChannel::deleteFiles(std::string_view name) {
  impl_->foundName.clear();
  const ResolvedName r = resolveDosName(name);
  const auto fail = [&](int number, int hostErrno, std::string why, std::string subject) {
    trap_.fail(number, {"deleting", std::move(subject), hostErrno, std::move(why)});
  };
  if (r.failure != 0)
    return fail(r.failure, 0,
                r.failure == err::kPathNotFound ? "a folder in the name does not exist"
                                                : "not a name a file can have",
                hostSpelling(name));
  if (!r.isRegular)
    return fail(err::kFileNotFound, 0, r.exists ? "not an ordinary file" : "no such file", r.path);
  if (const int e = impl_->host->unlink(r.path); e < 0)
    fail(e == -ENOENT ? err::kFileNotFound : err::kPathFileAccess, -e, {}, r.path);
}

void FileChannel::listFiles(std::string_view pattern) {
  char cwd[PATH_MAX];
  screen_.printLine(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");

  std::vector<std::string> names;
  if (DIR* d = ::opendir(".")) {
    try {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (fitsDosName(n) && matchesDosPattern(n, pattern)) names.push_back(std::move(n));
      }
    } catch (const std::bad_alloc&) {
      ::closedir(d);
      return trap_.fail(err::kOutOfMemory,
                        {"listing", std::string(pattern), 0, std::string(kNoMemory)});
    }
    ::closedir(d);
  }
  // Host directories have no stable order of their own; the listing is sorted by name.
  std::sort(names.begin(), names.end());
  int shown = 0;
  for (const std::string& n : names) {
    struct stat st {};
    if (::stat(n.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) continue;
    screen_.printText(dosListingName(n) + (S_ISDIR(st.st_mode) ? "<DIR> " : "      "));
    ++shown;
    if (screen_.cursorColumn() - 1 + kListingWidth >= kTextColumns) screen_.printLine("");
  }
  if (shown == 0)
    return trap_.fail(err::kFileNotFound,
                      {"listing", std::string(pattern), 0, "no file or folder here matches"});
  screen_.printLine("");
  const std::uint64_t free = impl_->host->freeBytes(".").value_or(0);
  std::string line = " ";
  line += std::to_string(free);
  line += " Bytes free";
  screen_.printLine(line);
}

}  // namespace fenk::platform
