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
// A binary image may not grow beyond this; a write past it reports a full disk.
constexpr std::int64_t kMaxImage = std::int64_t{1} << 28;
constexpr int kListingWidth = 18;

int writeAll(HostFiles& host, int fd, const char* p, std::size_t n, std::int64_t& offset) {
  while (n > 0) {
    const std::int64_t r = host.pwrite(fd, p, n, offset);
    if (r < 0) return failureForErrno(static_cast<int>(-r));
    if (r == 0) return err::kDiskFull;
    p += r;
    n -= static_cast<std::size_t>(r);
    offset += r;
  }
  return 0;
}

// Reads the whole file. A regular file has ended when a read comes back short, which
// spares the one more read that would only find the end. A file too large for the
// memory left is failure 7.
int readAll(HostFiles& host, int fd, std::string& out, bool regularFile) {
  out.clear();
  char buf[65536];
  try {
    for (;;) {
      const std::int64_t r = host.read(fd, buf, sizeof buf);
      if (r < 0) return failureForErrno(static_cast<int>(-r));
      if (r == 0) return 0;
      out.append(buf, static_cast<std::size_t>(r));
      if (regularFile && r < static_cast<std::int64_t>(sizeof buf)) return 0;
    }
  } catch (const std::bad_alloc&) {
    std::string().swap(out);
    return err::kOutOfMemory;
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

bool isPermissionError(std::int64_t r) {
  return r == -EACCES || r == -EPERM || r == -EROFS;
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
  bool finished = false;
  if (searchedFolders.insert(r.directory).second)
    finished = finishInterruptedCommits(host, r.directory);
  else
    finished = finishInterruptedCommitOf(host, r.directory, baseName(r.path));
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
  int writeFailure =
      0;  // output: the failure of an earlier write-out, reported again by later writes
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
    writeFailure = 0;
  }

  // Writes the collected output; 0 or the failure number.
  int flushOutput() {
    std::int64_t offset = written;
    const int r = writeAll(*host, fd, data.data(), data.size(), offset);
    written = offset;
    data.clear();
    return r;
  }

  void markDirty(std::size_t lo, std::size_t hi) {
    dirtyLo = std::min(dirtyLo, lo);
    dirtyHi = std::max(dirtyHi, hi);
  }

  // The opens by mode, of a resolved name that is no folder: 0, or the failure number
  // with the channel left closed.
  // Staged: a new hidden file beside the target, renamed over it at commitStaged.
  int openStaged(const ResolvedName& r, FileMode mode) {
    // The target must be one the user may replace: a write-protected file stays.
    if (r.isRegular) {
      const int probe = host->open(r.path, O_WRONLY, 0);
      if (probe < 0) return failureForErrno(-probe);
      host->close(probe);
    }
    const std::string stem =
        std::string(kHiddenPrefix) + baseName(r.path) + "." + std::to_string(::getpid()) + ".";
    std::int64_t newFd = -EEXIST;
    std::string temp;
    for (int attempt = 0; attempt < 100 && newFd == -EEXIST; ++attempt) {
      temp = joinPath(r.directory, stem + std::to_string(tempCounter++));
      newFd = host->open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    }
    if (newFd < 0)
      return newFd == -ENOENT ? err::kPathNotFound : failureForErrno(static_cast<int>(-newFd));
    struct stat old {};
    if (r.exists && ::stat(r.path.c_str(), &old) == 0)
      ::fchmod(static_cast<int>(newFd), old.st_mode & 07777);
    fd = static_cast<int>(newFd);
    staged = true;
    path = temp;
    target = r.path;
    directory = r.directory;
    canRead = canWrite = true;
    kind = mode == FileMode::Output ? Kind::Output : Kind::Binary;
    return 0;
  }

  int openInput(const ResolvedName& r) {
    if (!r.exists) return err::kFileNotFound;
    const int newFd = host->open(r.path, O_RDONLY, 0);
    if (newFd < 0) return failureForErrno(-newFd);
    std::string contents;
    const int readFailure = readAll(*host, newFd, contents, r.isRegular);
    host->close(newFd);
    if (readFailure != 0) return readFailure;
    data = std::move(contents);
    kind = Kind::Input;
    return 0;
  }

  int openOutput(const ResolvedName& r) {
    const int newFd = host->open(r.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (newFd < 0) return newFd == -ENOENT ? err::kPathNotFound : failureForErrno(-newFd);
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
      return newFd == -ENOENT ? err::kPathNotFound : failureForErrno(-newFd);
    }
    if (canRead) {
      if (const int readFailure = readAll(*host, newFd, data, r.isRegular)) {
        host->close(newFd);
        reset();
        return readFailure;
      }
    }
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
    trap.fail(err::kOutOfMemory);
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
  if (c.kind != Impl::Kind::Closed) {
    trap_.fail(err::kFileAlreadyOpen);
    return;
  }
  if (const int n = printerNumber(name)) {
    if (const int r = printers_.open(n)) {
      trap_.fail(r);
      return;
    }
    c.kind = Impl::Kind::Printer;
    return;
  }
  const bool staged = how == Replace::Staged && mode != FileMode::Input;
  auto fail = [&](int number) {
    if (staged) c.stagingFailed = true;
    trap_.fail(number);
  };
  const ResolvedName r = !impl_->foundName.empty() && impl_->foundName == name
                             ? impl_->found
                             : resolveFinished(*c.host, name, c.searchedFolders);
  impl_->foundName.clear();
  if (r.failure != 0) return fail(r.failure);
  if (r.isDirectory) return fail(err::kPathFileAccess);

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
}

void FileChannel::closeFiles() {
  impl_->foundName.clear();
  Impl& c = *impl_;
  int failure = 0;
  switch (c.kind) {
    case Impl::Kind::Closed:
      return;
    case Impl::Kind::Printer: {
      c.reset();
      if (const int r = printers_.close()) trap_.fail(r);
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
        failure = writeAll(*c.host, c.fd, c.data.data() + c.dirtyLo, c.dirtyHi - c.dirtyLo, offset);
      }
      break;
  }
  if (failure == 0 && c.writeFailure == 0 && c.staged) {
    if (const int r = c.host->fsync(c.fd); r < 0) failure = failureForErrno(-r);
  }
  if (const int r = c.host->close(c.fd); r < 0 && failure == 0) failure = failureForErrno(-r);
  if (c.staged) {
    if (failure != 0 || c.writeFailure != 0) {
      c.host->unlink(c.path);
      c.stagingFailed = true;
    } else {
      c.stagedFiles.push_back({c.path, c.target, c.directory});
    }
  }
  c.reset();
  if (failure != 0) trap_.fail(failure);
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
  if (const int failure = commitRenames(*c.host, renames)) trap_.fail(failure);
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
  if (c.kind == Impl::Kind::Closed) return trap_.fail(err::kBadFileNumber);
  if (c.kind == Impl::Kind::Printer) {
    std::string all(bytes);
    all += end;
    if (const int r = printers_.write(all)) trap_.fail(r);
    return;
  }
  if (c.kind != Impl::Kind::Output) return trap_.fail(err::kBadFileMode);
  if (c.writeFailure != 0) return trap_.fail(c.writeFailure);
  try {
    if (c.data.capacity() < kFlushAt) c.data.reserve(kFlushAt + 4096);
    c.data.append(bytes);
    c.data.append(end);
  } catch (const std::bad_alloc&) {
    return trap_.fail(err::kOutOfMemory);
  }
  if (c.data.size() >= kFlushAt) {
    if (const int r = c.flushOutput()) {
      c.writeFailure = r;
      trap_.fail(r);
    }
  }
}

void FileChannel::writeTextLine(std::string_view text) {
  writeText(text, "\r\n");
}
void FileChannel::writeTextLine(std::int16_t value) {
  writeText(integerText(value), "\r\n");
}
void FileChannel::writeTextLine(state::Fixed4 value) {
  writeText(state::fixed4Text(value), " \r\n");
}

bool FileChannel::readableChannel(bool textInput) {
  const Impl& c = *impl_;
  if (c.kind == Impl::Kind::Closed) {
    trap_.fail(err::kBadFileNumber);
    return false;
  }
  if (c.kind != (textInput ? Impl::Kind::Input : Impl::Kind::Binary)) {
    trap_.fail(err::kBadFileMode);
    return false;
  }
  return true;
}

void FileChannel::readTextField(std::int16_t& target) {
  if (!readableChannel(true)) return;
  std::optional<std::string> f;
  if (!readFieldOrFail(trap_, *impl_, FieldKind::Number, f)) return;
  if (f) {
    target = numberToInt16(*f);
  } else {
    trap_.fail(err::kInputPastEnd);
  }
}

void FileChannel::readTextField(state::Fixed4& target) {
  if (!readableChannel(true)) return;
  std::optional<std::string> f;
  if (!readFieldOrFail(trap_, *impl_, FieldKind::Number, f)) return;
  if (f) {
    target = numberToFixed4(*f);
  } else {
    trap_.fail(err::kInputPastEnd);
  }
}

void FileChannel::readTextField(std::string& target) {
  if (!readableChannel(true)) return;
  std::optional<std::string> f;
  if (!readFieldOrFail(trap_, *impl_, FieldKind::String, f)) return;
  if (f) {
    target = std::move(*f);
  } else {
    trap_.fail(err::kInputPastEnd);
  }
}

void FileChannel::readTextLine(std::string& target) {
  if (!readableChannel(true)) return;
  std::optional<std::string> line;
  try {
    line = readLine(impl_->data, impl_->pos);
  } catch (const std::bad_alloc&) {
    return trap_.fail(err::kOutOfMemory);
  }
  if (line) {
    target = std::move(*line);
  } else {
    trap_.fail(err::kInputPastEnd);
  }
}

void FileChannel::writeWordAt(std::int32_t position, std::int16_t value) {
  Impl& c = *impl_;
  if (!readableChannel(false)) return;
  if (position < 1) return trap_.fail(err::kBadRecordNumber);
  if (!c.canWrite) return trap_.fail(err::kPathFileAccess);
  const auto offset = static_cast<std::size_t>(position - 1);
  if (static_cast<std::int64_t>(offset) + 2 > kMaxImage) return trap_.fail(err::kDiskFull);
  if (c.data.size() < offset + 2 && !grown(c.data, offset + 2))
    return trap_.fail(err::kOutOfMemory);
  const auto word = static_cast<std::uint16_t>(value);
  c.data[offset] = static_cast<char>(word & 0xFF);
  c.data[offset + 1] = static_cast<char>(word >> 8);
  c.markDirty(offset, offset + 2);
}

void FileChannel::readWordAt(std::int32_t position, std::int16_t& target) {
  Impl& c = *impl_;
  if (!readableChannel(false)) return;
  if (position < 1) return trap_.fail(err::kBadRecordNumber);
  if (!c.canRead) return trap_.fail(err::kPathFileAccess);
  const auto offset = static_cast<std::size_t>(position - 1);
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
  if (!readableChannel(false)) return 0;
  if (position < 1) {
    trap_.fail(err::kBadRecordNumber);
    return 0;
  }
  if (!c.canRead) {
    trap_.fail(err::kPathFileAccess);
    return 0;
  }
  const auto offset = static_cast<std::size_t>(position - 1);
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
    if (const int r = printers_.write(bytes)) trap_.fail(r);
    return;
  }
  if (!readableChannel(false)) return;
  if (!c.canWrite) return trap_.fail(err::kPathFileAccess);
  if (static_cast<std::int64_t>(c.pos + bytes.size()) > kMaxImage)
    return trap_.fail(err::kDiskFull);
  if (c.data.size() < c.pos + bytes.size() && !grown(c.data, c.pos + bytes.size()))
    return trap_.fail(err::kOutOfMemory);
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
  if (r.failure != 0) return trap_.fail(r.failure);
  if (!r.isRegular) return trap_.fail(err::kFileNotFound);
  if (const int e = impl_->host->unlink(r.path); e < 0)
    trap_.fail(e == -ENOENT ? err::kFileNotFound : err::kPathFileAccess);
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
      return trap_.fail(err::kOutOfMemory);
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
  if (shown == 0) return trap_.fail(err::kFileNotFound);
  screen_.printLine("");
  const std::uint64_t free = impl_->host->freeBytes(".").value_or(0);
  std::string line = " ";
  line += std::to_string(free);
  line += " Bytes free";
  screen_.printLine(line);
}

}  // namespace fenk::platform
