// FileChannel: the program's one file channel (channel 1) and the file services
// around it: text lines and fields, words at byte positions, raw bytes (also to the
// printer devices "LPT1" … "LPT3"), existence, deletion and the directory listing.
// Every failure goes to the trap with its number and the operation then returns as
// if it had completed, without further effect.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/fixed4.h"

namespace fenk::platform {

class Trap;
class Screen;
class PrinterDevices;

enum class FileMode { Input, Output, Binary };

class FileChannel {
 public:
  FileChannel(Trap& trap, Screen& screen, PrinterDevices& printers);
  ~FileChannel();
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  void openFile(std::string_view name, FileMode mode);
  // Closes every open file or device; closing nothing is no failure.
  void closeFiles();
  bool isOpen() const;

  // Text lines: the item's text form, then CR LF.
  void writeTextLine(std::string_view text);
  void writeTextLine(std::int16_t value);
  void writeTextLine(app::Fixed4 value);
  // Text fields; the target is left unchanged when the read fails.
  void readTextField(std::int16_t& target);
  void readTextField(app::Fixed4& target);
  void readTextField(std::string& target);

  // Binary channel: a 16-bit word, low byte first, at byte position p ≥ 1.
  void writeWordAt(std::int32_t position, std::int16_t value);
  void readWordAt(std::int32_t position, std::int16_t& target);
  bool atEndOfFile() const;
  void writeBytes(std::string_view bytes);

  bool fileExists(std::string_view name);
  void deleteFiles(std::string_view name);
  void listFiles(std::string_view pattern);

  struct Impl;

 private:
  Trap& trap_;
  Screen& screen_;
  PrinterDevices& printers_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fenk::platform
