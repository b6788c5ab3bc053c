// SPDX-License-Identifier: GPL-3.0-or-later
// FileChannel: the program's one file channel (channel 1) and the file services
// around it: text lines and fields, words at byte positions, raw bytes (also to the
// printer devices "LPT1" … "LPT3"), existence, deletion and the folder's entries.
// Every failure goes to the trap with its number and its detail (trap.h: the
// operation, the host path or printer route, the host's error or a reason in words),
// and the operation then returns as if it had completed, without further effect.
//
// Names are DOS names resolved on the host (dos_names.h): any case finds an existing
// file, a new file gets the upper-cased name. Text output is collected and written
// out in large pieces; a binary channel works on an image of the file in memory,
// read from the file only as far as the channel's reads and writes reach and written
// out when the channel is closed (binary_image.h). Failures of those writes are
// reported by the operation that performs them (at the latest closeFiles). A text
// file opened for input is read whole when it is opened, up to 64 KiB: a longer one
// is read as if it ended there, with a line on standard error that says so.
//
// Staged replacement: the files opened with Replace::Staged since the last commit or
// discard are one save (staging.h): commitStaged puts them in place of their targets,
// and discardStaged removes them, so the old files stay until the new ones are
// complete. Every look-up of a name first finishes a commit that a crash interrupted
// in its folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/folder_entries.h"
#include "state/fixed4.h"

namespace fenk::platform {

class Trap;
class PrinterDevices;
class HostFiles;
enum class FieldKind;

enum class FileMode { Input, Output, Binary };
enum class Replace { Direct, Staged };

class FileChannel {
 public:
  FileChannel(Trap& trap, PrinterDevices& printers);
  ~FileChannel();
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  // Routes every later operating-system call through `host` (tests: FaultyFiles).
  // The channel must be closed.
  void useHostFiles(HostFiles& host);

  // Input: the file must exist (53). Output: creates or empties it. Binary: reads and
  // writes at any position, creating the file when missing; a file that may not be
  // opened for both is opened for writing only or, failing that, for reading only.
  // Staged (Output and Binary only): a new, empty file that replaces the target at
  // commitStaged. "LPT1" … "LPT3" open the printer devices. An open while the channel
  // is open reports 55 and leaves the open channel as it is.
  void openFile(std::string_view name, FileMode mode, Replace how = Replace::Direct);
  // Closes every open file or device; closing nothing is no failure.
  void closeFiles();
  bool isOpen() const;
  // Renames the staged files over their targets and flushes the directory. A staging
  // in which any open, write or close failed is discarded instead, and nothing is
  // renamed. Call with the channel closed.
  void commitStaged();
  // Removes the staged files; never fails.
  void discardStaged();

  // Text lines: the item's text form, then CR LF.
  void writeTextLine(std::string_view text);
  void writeTextLine(std::int16_t value);
  void writeTextLine(state::Fixed4 value);
  // Text fields (rules in text_forms.h); the target is left unchanged when the read fails.
  void readTextField(std::int16_t& target);
  void readTextField(state::Fixed4& target);
  void readTextField(std::string& target);
  // The rest of the current line, every byte up to its line end; 62 at the end of the file.
  void readTextLine(std::string& target);

  // Binary channel: a 16-bit word, low byte first, at byte position p ≥ 1.
  void writeWordAt(std::int32_t position, std::int16_t value);
  // writeWordAt of each value in turn at p, p + 1, …: every word overwrites the high
  // byte of the one before. Stops at the first word that fails.
  void writeWordsAt(std::int32_t position, std::span<const std::int16_t> values);
  void readWordAt(std::int32_t position, std::int16_t& target);
  bool atEndOfFile() const;
  // Binary channel: the bytes at positions p … p + out.size() − 1 into `out`, those
  // beyond the end of the file as 0; the number that the file holds there. Sets the
  // end-of-file condition when that is fewer than asked. (readWordAt for many words at once.)
  std::size_t readBytesAt(std::int32_t position, std::span<std::uint8_t> out);
  void writeBytes(std::string_view bytes);

  bool fileExists(std::string_view name);
  void deleteFiles(std::string_view name);
  // The current folder's host path, as a listing is headed ("?" when the host cannot
  // tell it).
  std::string currentFolder();
  // The current folder's ordinary files and folders that a listing shows (isListedName)
  // and that match `pattern` (matchesDosPattern), and the bytes free for an ordinary user there.
  // nullopt when none matches (53) or the memory left is too little (7).
  std::optional<FolderListing> listFolder(std::string_view pattern);

  struct Impl;

 private:
  void writeText(std::string_view bytes, std::string_view end = {});
  // The next field of the input (the rest of the line when `field` is none); nullopt
  // when it failed (reported).
  std::optional<std::string> nextText(std::optional<FieldKind> field);
  // True when the channel is open in `mode` (Input or Binary); otherwise reports 52 or 54.
  bool isOpenFor(FileMode mode, std::string_view verb);
  // The word's or the bytes' part of the binary writes; false when it failed (reported).
  bool writeWord(std::int64_t position, std::int16_t value);
  bool putBytes(std::size_t offset, std::string_view bytes);
  // Hands `number` to the trap: `operation` on `subject`, with the host's error and the
  // reason (`why`, else the one the failing step recorded), which are then forgotten.
  // `followsLast`: it follows from the failure reported before (trap.h).
  void fail(int number, std::string_view operation, std::string subject, std::string_view why = {},
            bool followsLast = false);
  // fail for an operation on the channel: the open file ("saving" it when staged), the
  // printer ("printing to" it), or the open that failed.
  void failOnChannel(int number, std::string_view verb, std::string_view why = {});

  Trap& trap_;
  PrinterDevices& printers_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fenk::platform
