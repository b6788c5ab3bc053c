// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds on what fenk-convert reads. A pair holds at most 32 767 samples and a
// description line; an input may hold twice that many samples (the rest of a longer
// one is cut with a warning) and is refused, with one line and status 1, beyond. Every
// input is read in bounded bytes, checked before it is read where its size shows, and
// in bounded time: the reading of the inputs has a deadline, past which the run ends
// with a line that says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fenk::convert {

// The most values an input may hold: twice the largest buffer, 32 767 samples.
inline constexpr std::size_t kMaxInputSamples = 65536;
// The most bytes a CSV text may hold: a line of up to 256 bytes for every value.
inline constexpr std::size_t kMaxCsvBytes = kMaxInputSamples * 256;
// The most bytes of a file that libsigrok reads through an input module (WAV audio,
// raw data): eight channels of 64-bit values for every value, and a header.
inline constexpr std::size_t kMaxSigrokInputBytes = kMaxInputSamples * 8 * 8 + 65536;
// The most bytes of a session archive, and of its members once expanded.
inline constexpr std::size_t kMaxSessionBytes = std::size_t{16} << 20;
inline constexpr std::uint64_t kMaxSessionExpandedBytes = std::uint64_t{64} << 20;
// The most channels of either kind a session may declare.
inline constexpr std::uint64_t kMaxSessionChannels = 64;
// The most of a description file that is read, as fenk's L reads a .DSC: the rest is
// as if the file ended there.
inline constexpr std::size_t kMaxDescriptionFileBytes = 64 * 1024;
// The time the reading of all inputs may take.
inline constexpr unsigned kReadDeadline_s = 60;

// The whole of `path`, at most maxBytes: false with the reason in `error` when it
// cannot be read or holds more (a regular file that large is refused unread).
bool readBounded(const std::string& path, std::size_t maxBytes, std::string& bytes,
                 std::string& error);

// False with the reason in `error` when `path` is a regular file larger than maxBytes,
// or cannot be looked at.
bool sizeWithin(const std::string& path, std::size_t maxBytes, std::string& error);

// "holds more than N values, more than a pair can take" for an input over the bound.
std::string tooManyValues();

// While it exists, a read of the inputs that takes longer than kReadDeadline_s ends the
// run with status 1 and the line "fenk-convert: FILE: reading it takes longer than …".
class ReadDeadline {
 public:
  explicit ReadDeadline(const std::string& path);
  ~ReadDeadline();
  ReadDeadline(const ReadDeadline&) = delete;
  ReadDeadline& operator=(const ReadDeadline&) = delete;
};

}  // namespace fenk::convert
