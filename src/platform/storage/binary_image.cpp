// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory image of a binary file.
#include "platform/storage/binary_image.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/storage/host_files.h"

namespace fenk::platform {

namespace {

// A file is read in pieces of at most this size, as far as it is used.
constexpr std::size_t kReadPiece = std::size_t{1} << 16;

}  // namespace

// Each call reads on from where the last one stopped. With nothing held, an `end` of 100000 takes
// a piece of 65536 bytes and then one of 34464.
int BinaryImage::loadUpTo(HostFiles& host, std::size_t end) {
  end = std::min(end, kMaxImage);
  while (!fileEnded_ && bytes_.size() < end) {
    const std::size_t held = bytes_.size();
    const std::size_t want = std::min(end - held, kReadPiece);
    if (!padTo(held + want)) return ENOMEM;
    const std::int64_t r = host.read(fd_, bytes_.data() + held, want);
    // The room made for the piece is cut back to what arrived, before the error return too, so
    // that padding never passes for file bytes.
    bytes_.resize(held + static_cast<std::size_t>(std::max<std::int64_t>(r, 0)));
    if (r < 0) return static_cast<int>(-r);
    // A short read ends only an ordinary file; a pipe or device may give less and still have more
    // to come.
    if (r == 0 || (regular_ && r < static_cast<std::int64_t>(want))) fileEnded_ = true;
  }
  return 0;
}

bool BinaryImage::padTo(std::size_t size) {
  if (bytes_.size() >= size) return true;
  try {
    bytes_.resize(size, '\0');
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void BinaryImage::put(std::size_t offset, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  // One range covers all changes: 2 bytes put at 10 and 2 at 100 make it 10 to 102, the gap
  // included.
  dirtyLo_ = std::min(dirtyLo_, offset);
  dirtyHi_ = std::max(dirtyHi_, offset + bytes.size());
}

std::uint8_t BinaryImage::at(std::size_t offset) const {
  return offset < bytes_.size() ? static_cast<std::uint8_t>(bytes_[offset]) : std::uint8_t{0};
}

std::size_t BinaryImage::copyOut(std::size_t offset, std::span<std::uint8_t> out) const {
  const std::size_t held =
      offset < bytes_.size() ? std::min(out.size(), bytes_.size() - offset) : 0;
  std::copy_n(bytes_.data() + (held > 0 ? offset : 0), held, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(held), out.end(), std::uint8_t{0});
  return held;
}

int BinaryImage::writeOut(HostFiles& host) const {
  // True from the start, with the low end at SIZE_MAX and the high end at 0, so an unchanged image
  // writes nothing.
  if (dirtyLo_ >= dirtyHi_) return 0;
  auto offset = static_cast<std::int64_t>(dirtyLo_);
  return writeAll(host, fd_, bytes_.data() + dirtyLo_, dirtyHi_ - dirtyLo_, offset);
}

}  // namespace fenk::platform
