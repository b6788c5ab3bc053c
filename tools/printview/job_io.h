// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-printview's files: the job read with a bound, and the numbered names that give
// each job of a printer route a file of its own.
#pragma once

#include <cstddef>
#include <string>

namespace fenk::printview {

// The longest dump fenk makes: the LaserJet page at 100, 150 or 300 DPI, ESC "*t" and a
// three-digit resolution (8 bytes), 640 raster rows of 91 bytes and the form feed. The
// Epson dump is 48 017 bytes.
inline constexpr std::size_t kLargestDumpBytes = 8 + 640 * 91 + 1;
// A job may hold at most this much: the 64 pages the decoder keeps, each of the longest
// dump (3.6 MiB), with room to spare for text and other commands. A file of jobs that
// fenk appended to LPT1.PRN stays below it for 64 printouts.
inline constexpr std::size_t kMaxJobBytes = std::size_t{4} << 20;
static_assert(kMaxJobBytes >= 64 * kLargestDumpBytes);

// Reads the whole of `fd` into `job`, never more than maxBytes + 1 bytes. False with the
// reason in `error` when it cannot be read or holds more than maxBytes (a regular file
// that large is refused without reading it).
bool readJob(int fd, std::size_t maxBytes, std::string& job, std::string& error);

}  // namespace fenk::printview
