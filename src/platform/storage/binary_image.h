// SPDX-License-Identifier: GPL-3.0-or-later
// BinaryImage: a file open for bytes at positions, held in memory. The file's bytes
// are read into the image only as far as the reads and writes reach, in pieces; writes
// change the image and widen its changed range, and writeOut puts that range back
// into the file in one write. An image never grows beyond kMaxImage bytes: the
// channel reports a write past it as a full disk, and the bytes of a file beyond it
// read as its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fenk::platform {

class HostFiles;

class BinaryImage {
 public:
  static constexpr std::size_t kMaxImage = std::size_t{1} << 28;

  BinaryImage() = default;
  // The image of the file open as `fd`, none of it read yet. `ended`: there is nothing to
  // read (a new file, or one open for writing only); `regular`: an ordinary file, whose
  // end is where a read comes back short.
  BinaryImage(int fd, bool ended, bool regular) : fd_(fd), fileEnded_(ended), regular_(regular) {}

  // Reads the file on until the image holds `end` bytes (at most kMaxImage) or the file
  // has ended; 0 or the host error (ENOMEM when the memory left is too little).
  int loadUpTo(HostFiles& host, std::size_t end);
  // Zero bytes appended up to `size`, when the image is shorter; false when memory ran out.
  bool padTo(std::size_t size);
  // Puts `bytes` at `offset`, which the image holds with all the bytes (padTo first).
  void put(std::size_t offset, std::string_view bytes);

  std::size_t size() const { return bytes_.size(); }
  // The byte at `offset`; 0 beyond the image.
  std::uint8_t at(std::size_t offset) const;
  // The bytes from `offset` into `out`, those beyond the image as 0; how many it held.
  std::size_t copyOut(std::size_t offset, std::span<std::uint8_t> out) const;

  // Writes the changed range into the file; 0 or the host error.
  int writeOut(HostFiles& host) const;

 private:
  int fd_ = -1;
  std::string bytes_;
  bool fileEnded_ = true;
  bool regular_ = false;
  std::size_t dirtyLo_ = SIZE_MAX;  // the changed range: [dirtyLo_, dirtyHi_)
  std::size_t dirtyHi_ = 0;
};

}  // namespace fenk::platform
