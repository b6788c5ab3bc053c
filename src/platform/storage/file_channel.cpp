// SPDX-License-Identifier: GPL-3.0-or-later
// The file channel on the host file system: its modes, and what each operation does in
// each of them.
#include "platform/storage/file_channel.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <set>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/storage/binary_image.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/folder_entries.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/host_paths.h"
#include "platform/storage/printer_routes.h"
#include "platform/storage/staged_commit.h"
#include "platform/storage/staging.h"
#include "platform/storage/text_forms.h"
#include "platform/trap.h"
#include "state/number_text.h"

namespace fenk::platform {

namespace {

// Text output is written out whenever this much has been collected, and at close.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;
// A text file (configuration, description) is read up to this many bytes: far more
// than any such file holds (fenk writes them in under 200 bytes).
constexpr std::size_t kTextFileBound = std::size_t{1} << 16;

// Reasons in the lines on standard error for failures of the channel's own making.
constexpr std::string_view kPositionBelowOne = "a byte position below 1";
constexpr std::string_view kReadOnly = "the file could be opened for reading only";
constexpr std::string_view kWriteOnly = "the file could be opened for writing only";
constexpr std::string_view kImageLimit = "the file would grow beyond 256 MiB";
constexpr std::string_view kNoMemory = "not enough memory";
constexpr std::string_view kEndsBeforeValue = "the file ends before the value to be read";

// Why a DOS name did not resolve (resolveDosName's failure numbers).
std::string_view nameFailureReason(int failure) {
  return failure == err::kPathNotFound ? "a folder in the name does not exist"
                                       : "not a name a file can have";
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

struct FileChannel::Impl {
  enum class Kind { Closed, Input, Output, Binary, Printer };

  // The file open on the channel, from its openFile to its closeFiles, which starts
  // the next one afresh.
  struct OpenFile {
    Kind kind = Kind::Closed;
    int fd = -1;
    std::string path;  // the file written at close (the temporary one when staged)
    std::optional<StagedRename> staged;  // a staged file's names
    std::string text;                    // input: the file; output: bytes not yet written
    std::size_t pos = 0;                 // input: next byte to read; binary: writeBytes position
    std::int64_t written = 0;            // output: bytes written out
    BinaryImage image;                   // binary: the file's bytes
    bool canRead = false;
    bool canWrite = false;
    int writeFailure = 0;  // output: the failure of an earlier write-out, reported again by
    int writeErrno = 0;    // later writes, and its host error
    int printer = 0;       // the printer device open on the channel, 1 … 3
  };

  // Why the step that failed last failed, until its failure is handed to the trap: the
  // host's error, or the reason in words.
  struct Cause {
    int hostErrno = 0;
    std::string reason;
  };

  HostFiles* host = &systemHostFiles();
  OpenFile open;
  Cause cause;
  // The end-of-file condition of the last binary read; it outlives the file.
  bool eof = false;
  // The file whose open failed last, until closeFiles: the reads and writes that follow
  // on the closed channel name it.
  std::string failedOpen;
  std::string_view failedOpenVerb;
  // The cause of the last open that failed in the save under way (host error and
  // reason): another open failing so follows from it and says nothing new.
  std::optional<Cause> saveCause;
  // The save since the last commit or discard: its staged files and its folder's lock.
  Staging staging;
  // The name that fileExists last found, for the openFile that follows it at once:
  // the loaders test for a file and then open it, and the second look-up would find
  // the same entry. Any other channel operation forgets it.
  std::string foundName;
  ResolvedName found;
  // Folders already searched for the journals of interrupted saves.
  std::set<std::string> searchedFolders;

  // Ends the open file's state, its memory with it.
  void closeOpenFile() { std::exchange(open, OpenFile{}); }

  int hostFailure(int e) {
    cause.hostErrno = e;
    return failureForErrno(e);
  }
  // A file that cannot be created because the folder it is to be in is missing is 76.
  int createFailure(int e) {
    cause.hostErrno = e;
    return e == ENOENT ? err::kPathNotFound : failureForErrno(e);
  }
  int ownFailure(int number, std::string_view why) {
    cause.reason = why;
    return number;
  }

  // Writes the collected output; 0 or the failure number.
  int flushOutput() {
    std::int64_t offset = open.written;
    const int e = writeAll(*host, open.fd, open.text.data(), open.text.size(), offset);
    open.written = offset;
    open.text.clear();
    return e == 0 ? 0 : hostFailure(e);
  }

  // The opens by mode, of a resolved name that is no folder: 0, or the failure number
  // with the channel left closed.
  int openStaged(const ResolvedName& r, FileMode mode) {
    const StagedOpen s = staging.open(r);
    if (s.failure != 0) {
      cause = {s.hostErrno, s.reason};
      return s.failure;
    }
    open.fd = s.fd;
    open.image = BinaryImage(s.fd, true, false);  // new and empty
    open.path = s.names.temp;
    open.staged = s.names;
    open.canRead = open.canWrite = true;
    open.kind = mode == FileMode::Output ? Kind::Output : Kind::Binary;
    return 0;
  }

  int openInput(const ResolvedName& r, std::string& notice) {
    if (!r.exists) return hostFailure(ENOENT);
    const int fd = host->open(r.path, O_RDONLY, 0);
    if (fd < 0) return hostFailure(-fd);
    std::string contents;
    bool longer = false;
    const int readError = readBounded(*host, fd, contents, kTextFileBound, r.isRegular, longer);
    host->close(fd);
    if (readError != 0) return hostFailure(readError);
    if (longer)
      notice = "fenk: reading " + shownValue(r.path) + ": the file holds more than " +
               std::to_string(kTextFileBound) +
               " bytes, more than any text file of fenk's; only those are read";
    open.text = std::move(contents);
    open.path = r.path;
    open.kind = Kind::Input;
    return 0;
  }

  int openOutput(const ResolvedName& r) {
    const int fd = host->open(r.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return createFailure(-fd);
    open.fd = fd;
    open.path = r.path;
    open.canWrite = true;
    open.kind = Kind::Output;
    return 0;
  }

  // Read and write; a file that may not be opened for both is opened for writing only
  // or, failing that, for reading only. The file's bytes are read as they are used.
  int openBinary(const ResolvedName& r) {
    int fd = host->open(r.path, O_RDWR | O_CREAT, 0666);
    bool canRead = true;
    bool canWrite = true;
    if (isPermissionError(fd) && r.exists) {
      fd = host->open(r.path, O_WRONLY, 0);
      canRead = false;
      if (isPermissionError(fd)) {
        fd = host->open(r.path, O_RDONLY, 0);
        canRead = true;
        canWrite = false;
      }
    }
    if (fd < 0) return createFailure(-fd);
    open.fd = fd;
    open.image = BinaryImage(fd, !canRead, r.isRegular);
    open.canRead = canRead;
    open.canWrite = canWrite;
    open.path = r.path;
    open.kind = Kind::Binary;
    return 0;
  }
};

namespace {

FileChannel::Impl::Cause printerCause(const PrinterDevices& printers) {
  return {printers.failureErrno(), printers.failureReason()};
}

}  // namespace

FileChannel::FileChannel(Trap& trap, PrinterDevices& printers)
    : trap_(trap), printers_(printers), impl_(std::make_unique<Impl>()) {}

FileChannel::~FileChannel() {
  Impl& c = *impl_;
  if (c.open.kind == Impl::Kind::Printer) printers_.close();
  discardStaged();
  if (c.open.fd >= 0) c.host->close(c.open.fd);
}

void FileChannel::useHostFiles(HostFiles& host) {
  impl_->host = &host;
  impl_->staging.useHostFiles(host);
}

bool FileChannel::isOpen() const {
  return impl_->open.kind != Impl::Kind::Closed;
}

void FileChannel::openFile(std::string_view name, FileMode mode, Replace how) {
  Impl& c = *impl_;
  const bool staged = how == Replace::Staged && mode != FileMode::Input;
  const std::string_view verb = openVerb(mode, staged);
  if (c.open.kind != Impl::Kind::Closed)
    return fail(err::kFileAlreadyOpen, verb, std::string(name),
                "another file is still open on the channel");
  c.failedOpen.clear();
  if (const int n = printerNumber(name)) {
    if (const int r = printers_.open(n)) {
      c.cause = printerCause(printers_);
      return fail(r, "printing to", printerSubject(printers_, n));
    }
    c.open.kind = Impl::Kind::Printer;
    c.open.printer = n;
    return;
  }
  const ResolvedName r =
      !c.foundName.empty() && c.foundName == name
          ? c.found
          : resolveWithCommitsFinished(*c.host, name, c.searchedFolders, c.staging.folderLock());
  c.foundName.clear();
  std::string notice;
  int failure = 0;
  if (r.failure != 0) {
    failure = c.ownFailure(r.failure, nameFailureReason(r.failure));
  } else if (r.isDirectory) {
    failure = c.ownFailure(err::kPathFileAccess, "it is a folder");
  } else if (staged) {
    failure = c.openStaged(r, mode);
  } else if (mode == FileMode::Input) {
    failure = c.openInput(r, notice);
  } else if (mode == FileMode::Output) {
    failure = c.openOutput(r);
  } else {
    failure = c.openBinary(r);
  }
  if (failure != 0) {
    c.failedOpen = r.failure != 0 ? hostSpelling(name) : r.path;
    c.failedOpenVerb = verb;
    bool followsLast = false;
    if (staged) {
      c.staging.spoil();
      followsLast = c.saveCause && c.saveCause->hostErrno == c.cause.hostErrno &&
                    c.saveCause->reason == c.cause.reason;
      c.saveCause = c.cause;
    }
    return fail(failure, verb, c.failedOpen, {}, followsLast);
  }
  if (!notice.empty()) trap_.notice(notice);
}

void FileChannel::closeFiles() {
  Impl& c = *impl_;
  Impl::OpenFile& f = c.open;
  c.foundName.clear();
  c.failedOpen.clear();
  int failure = 0;
  switch (f.kind) {
    case Impl::Kind::Closed:
      return;
    case Impl::Kind::Printer: {
      const int n = f.printer;
      c.closeOpenFile();
      if (const int r = printers_.close()) {
        c.cause = printerCause(printers_);
        fail(r, "printing to", printerSubject(printers_, n));
      }
      return;
    }
    case Impl::Kind::Input:
      c.closeOpenFile();
      return;
    case Impl::Kind::Output:
      if (f.writeFailure == 0) failure = c.flushOutput();
      break;
    case Impl::Kind::Binary:
      if (f.canWrite) {
        if (const int e = f.image.writeOut(*c.host)) failure = c.hostFailure(e);
      }
      break;
  }
  if (failure == 0 && f.writeFailure == 0 && f.staged) {
    if (const int r = c.host->fsync(f.fd); r < 0) failure = c.hostFailure(-r);
  }
  if (const int r = c.host->close(f.fd); r < 0 && failure == 0) failure = c.hostFailure(-r);
  if (f.staged) c.staging.closed(*f.staged, failure == 0 && f.writeFailure == 0);
  const std::string_view operation = f.staged ? "saving" : "writing";
  std::string subject = f.staged ? f.staged->target : f.path;
  c.closeOpenFile();
  if (failure != 0) fail(failure, operation, std::move(subject));
}

void FileChannel::commitStaged() {
  Impl& c = *impl_;
  c.foundName.clear();
  closeFiles();
  c.saveCause.reset();
  const CommitFailure f = c.staging.commit(Placement::Replace);
  if (f.number != 0) {
    c.cause = {f.hostErrno, f.reason};
    fail(f.number, "saving", f.target);
  }
}

void FileChannel::discardStaged() {
  Impl& c = *impl_;
  c.foundName.clear();
  if (c.open.staged && c.open.fd >= 0) {
    c.host->close(c.open.fd);
    c.closeOpenFile();
  }
  c.staging.discard();
  c.saveCause.reset();
}

void FileChannel::writeText(std::string_view bytes, std::string_view end) {
  Impl& c = *impl_;
  Impl::OpenFile& f = c.open;
  if (f.kind == Impl::Kind::Closed) return failOnChannel(err::kBadFileNumber, "writing");
  if (f.kind == Impl::Kind::Printer) {
    std::string all(bytes);
    all += end;
    if (const int r = printers_.write(all)) failOnChannel(r, "printing to");
    return;
  }
  if (f.kind != Impl::Kind::Output) return failOnChannel(err::kBadFileMode, "writing");
  if (f.writeFailure != 0) {
    c.cause.hostErrno = f.writeErrno;
    return failOnChannel(f.writeFailure, "writing");
  }
  try {
    if (f.text.capacity() < kFlushAt) f.text.reserve(kFlushAt + 4096);
    f.text.append(bytes);
    f.text.append(end);
  } catch (const std::bad_alloc&) {
    return failOnChannel(err::kOutOfMemory, "writing", kNoMemory);
  }
  if (f.text.size() >= kFlushAt) {
    if (const int r = c.flushOutput()) {
      f.writeFailure = r;
      f.writeErrno = c.cause.hostErrno;
      failOnChannel(r, "writing");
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

bool FileChannel::isOpenFor(FileMode mode, std::string_view verb) {
  const Impl::Kind kind = impl_->open.kind;
  if (kind == Impl::Kind::Closed) {
    failOnChannel(err::kBadFileNumber, verb);
    return false;
  }
  if (kind != (mode == FileMode::Input ? Impl::Kind::Input : Impl::Kind::Binary)) {
    failOnChannel(err::kBadFileMode, verb);
    return false;
  }
  return true;
}

void FileChannel::fail(int number, std::string_view operation, std::string subject,
                       std::string_view why, bool followsLast) {
  Impl::Cause cause = std::exchange(impl_->cause, {});
  trap_.fail(number, {std::string(operation), std::move(subject), cause.hostErrno,
                      why.empty() ? std::move(cause.reason) : std::string(why), followsLast});
}

void FileChannel::failOnChannel(int number, std::string_view verb, std::string_view why) {
  const Impl& c = *impl_;
  const Impl::OpenFile& f = c.open;
  switch (f.kind) {
    case Impl::Kind::Printer:
      impl_->cause = printerCause(printers_);
      return fail(number, "printing to", printerSubject(printers_, f.printer));
    case Impl::Kind::Closed:
      if (c.failedOpen.empty()) return fail(number, verb, {}, "no file is open");
      return fail(number, c.failedOpenVerb, c.failedOpen, "the file is not open: its open failed",
                  true);
    case Impl::Kind::Input:
      if (why.empty() && number == err::kBadFileMode) why = "the file is open for reading text";
      break;
    case Impl::Kind::Output:
      if (why.empty() && number == err::kBadFileMode) why = "the file is open for writing text";
      break;
    case Impl::Kind::Binary:
      if (why.empty() && number == err::kBadFileMode)
        why = "the file is open for bytes at positions";
      break;
  }
  if (f.staged) return fail(number, "saving", f.staged->target, why);
  fail(number, verb, f.path, why);
}

std::optional<std::string> FileChannel::nextText(std::optional<FieldKind> field) {
  if (!isOpenFor(FileMode::Input, "reading")) return std::nullopt;
  Impl::OpenFile& f = impl_->open;
  std::optional<std::string> text;
  try {
    text = field ? readField(f.text, f.pos, *field) : readLine(f.text, f.pos);
  } catch (const std::bad_alloc&) {
    failOnChannel(err::kOutOfMemory, "reading", kNoMemory);
    return std::nullopt;
  }
  if (!text) failOnChannel(err::kInputPastEnd, "reading", kEndsBeforeValue);
  return text;
}

void FileChannel::readTextField(std::int16_t& target) {
  if (const auto text = nextText(FieldKind::Number)) target = state::numberToInt16(*text);
}

void FileChannel::readTextField(state::Fixed4& target) {
  if (const auto text = nextText(FieldKind::Number)) target = state::numberToFixed4(*text);
}

void FileChannel::readTextField(std::string& target) {
  if (auto text = nextText(FieldKind::String)) target = std::move(*text);
}

void FileChannel::readTextLine(std::string& target) {
  if (auto text = nextText(std::nullopt)) target = std::move(*text);
}

bool FileChannel::putBytes(std::size_t offset, std::string_view bytes) {
  Impl& c = *impl_;
  BinaryImage& image = c.open.image;
  const std::size_t end = offset + bytes.size();
  if (!c.open.canWrite) {
    failOnChannel(err::kPathFileAccess, "writing", kReadOnly);
  } else if (end > BinaryImage::kMaxImage) {
    failOnChannel(err::kDiskFull, "writing", kImageLimit);
  } else if (const int e = image.loadUpTo(*c.host, end); e != 0) {
    failOnChannel(c.hostFailure(e), "reading");
  } else if (!image.padTo(end)) {
    failOnChannel(err::kOutOfMemory, "writing", kNoMemory);
  } else {
    image.put(offset, bytes);
    return true;
  }
  return false;
}

bool FileChannel::writeWord(std::int64_t position, std::int16_t value) {
  if (!isOpenFor(FileMode::Binary, "writing")) return false;
  if (position < 1) {
    failOnChannel(err::kBadRecordNumber, "writing", kPositionBelowOne);
    return false;
  }
  const auto word = static_cast<std::uint16_t>(value);
  const char bytes[2] = {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
  return putBytes(static_cast<std::size_t>(position - 1), {bytes, 2});
}

void FileChannel::writeWordAt(std::int32_t position, std::int16_t value) {
  writeWord(position, value);
}

void FileChannel::writeWordsAt(std::int32_t position, std::span<const std::int16_t> values) {
  for (std::size_t k = 0; k < values.size(); ++k)
    if (!writeWord(std::int64_t{position} + static_cast<std::int64_t>(k), values[k])) return;
}

void FileChannel::readWordAt(std::int32_t position, std::int16_t& target) {
  Impl& c = *impl_;
  if (!isOpenFor(FileMode::Binary, "reading")) return;
  if (position < 1) return failOnChannel(err::kBadRecordNumber, "reading", kPositionBelowOne);
  if (!c.open.canRead) return failOnChannel(err::kPathFileAccess, "reading", kWriteOnly);
  const auto offset = static_cast<std::size_t>(position - 1);
  const BinaryImage& image = c.open.image;
  if (const int e = c.open.image.loadUpTo(*c.host, offset + 2))
    return failOnChannel(c.hostFailure(e), "reading");
  c.eof = offset + 2 > image.size();
  target = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(image.at(offset) | image.at(offset + 1) << 8));
}

bool FileChannel::atEndOfFile() const {
  return impl_->eof;
}

std::size_t FileChannel::readBytesAt(std::int32_t position, std::span<std::uint8_t> out) {
  Impl& c = *impl_;
  if (!isOpenFor(FileMode::Binary, "reading")) return 0;
  if (position < 1) {
    failOnChannel(err::kBadRecordNumber, "reading", kPositionBelowOne);
    return 0;
  }
  if (!c.open.canRead) {
    failOnChannel(err::kPathFileAccess, "reading", kWriteOnly);
    return 0;
  }
  const auto offset = static_cast<std::size_t>(position - 1);
  if (const int e = c.open.image.loadUpTo(*c.host, offset + out.size())) {
    failOnChannel(c.hostFailure(e), "reading");
    return 0;
  }
  const std::size_t held = c.open.image.copyOut(offset, out);
  c.eof = held < out.size();
  return held;
}

void FileChannel::writeBytes(std::string_view bytes) {
  Impl::OpenFile& f = impl_->open;
  if (f.kind == Impl::Kind::Printer) {
    if (const int r = printers_.write(bytes)) failOnChannel(r, "printing to");
    return;
  }
  if (!isOpenFor(FileMode::Binary, "writing")) return;
  if (putBytes(f.pos, bytes)) f.pos += bytes.size();
}

bool FileChannel::fileExists(std::string_view name) {
  Impl& c = *impl_;
  if (printerNumber(name) != 0) return false;
  ResolvedName r =
      resolveWithCommitsFinished(*c.host, name, c.searchedFolders, c.staging.folderLock());
  const bool exists = r.failure == 0 && r.isRegular;
  c.foundName = exists ? std::string(name) : std::string();
  if (exists) c.found = std::move(r);
  return exists;
}

void FileChannel::deleteFiles(std::string_view name) {
  Impl& c = *impl_;
  c.foundName.clear();
  const ResolvedName r = resolveDosName(name, *c.host);
  if (r.failure != 0)
    return fail(r.failure, "deleting", hostSpelling(name), nameFailureReason(r.failure));
  if (!r.isRegular)
    return fail(err::kFileNotFound, "deleting", r.path,
                r.exists ? "not an ordinary file" : "no such file");
  if (const int e = c.host->unlink(r.path); e < 0) {
    c.cause.hostErrno = -e;
    fail(e == -ENOENT ? err::kFileNotFound : err::kPathFileAccess, "deleting", r.path);
  }
}

std::string FileChannel::currentFolder() {
  return impl_->host->currentFolder().value_or("?");
}

std::optional<FolderListing> FileChannel::listFolder(std::string_view pattern) {
  HostFiles& host = *impl_->host;
  FolderListing listing;
  if (!readMatchingEntries(host, pattern, listing.entries)) {
    fail(err::kOutOfMemory, "listing", std::string(pattern), kNoMemory);
    return std::nullopt;
  }
  if (listing.entries.empty()) {
    fail(err::kFileNotFound, "listing", std::string(pattern), "no file or folder here matches");
    return std::nullopt;
  }
  listing.freeBytes = host.freeBytes(".").value_or(0);
  return listing;
}

}  // namespace fenk::platform
