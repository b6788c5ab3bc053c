// The file channel. (Placeholder: every operation on a channel reports 52 until the
// file services land.)
#include "platform/files.h"

#include "platform/printers.h"
#include "platform/screen.h"
#include "platform/trap.h"

namespace fenk::platform {

// Defined ahead of the constructor because make_unique needs the complete type, even with no
// members in it.
struct FileChannel::Impl {};

FileChannel::FileChannel(Trap& trap, Screen& screen, PrinterDevices& printers)
    : trap_(trap), screen_(screen), printers_(printers), impl_(std::make_unique<Impl>()) {}
FileChannel::~FileChannel() = default;

// Neither the name nor the mode is looked at: every open reports 53, which the main trap's table
// words as ".WAV file not found".
void FileChannel::openFile(std::string_view, FileMode) { trap_.fail(err::kFileNotFound); }
void FileChannel::closeFiles() {}
bool FileChannel::isOpen() const { return false; }
void FileChannel::writeTextLine(std::string_view) { trap_.fail(err::kBadFileNumber); }
void FileChannel::writeTextLine(std::int16_t) { trap_.fail(err::kBadFileNumber); }
void FileChannel::writeTextLine(app::Fixed4) { trap_.fail(err::kBadFileNumber); }
// The three readers report 52 and do not assign to their argument, so the caller's variable keeps
// the value it had.
void FileChannel::readTextField(std::int16_t&) { trap_.fail(err::kBadFileNumber); }
void FileChannel::readTextField(app::Fixed4&) { trap_.fail(err::kBadFileNumber); }
void FileChannel::readTextField(std::string&) { trap_.fail(err::kBadFileNumber); }
void FileChannel::writeWordAt(std::int32_t, std::int16_t) { trap_.fail(err::kBadFileNumber); }
void FileChannel::readWordAt(std::int32_t, std::int16_t&) { trap_.fail(err::kBadFileNumber); }
// Answers false without a report, so a read loop cannot rely on this alone to stop.
bool FileChannel::atEndOfFile() const { return false; }
void FileChannel::writeBytes(std::string_view) { trap_.fail(err::kBadFileNumber); }
// A plain false for every name, with no call to the trap, whereas deleting or listing reports 53.
bool FileChannel::fileExists(std::string_view) { return false; }
void FileChannel::deleteFiles(std::string_view) { trap_.fail(err::kFileNotFound); }
void FileChannel::listFiles(std::string_view) { trap_.fail(err::kFileNotFound); }

}  // namespace fenk::platform
