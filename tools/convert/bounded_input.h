// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds on what fenk-convert reads. Of the values, no more than a pair takes is
// kept and no more of a file is read than its part needs (input_selection.h), so that
// an input of any length costs the memory of one part; what remains bounded here are
// the things a file declares before it is read: a session's channels and members, and
// the description file it carries. Reading the inputs has a deadline, past which the
// run ends with a line that says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fenk::convert {

// The most channels of either kind a session may declare.
inline constexpr std::uint64_t kMaxSessionChannels = 64;
// The most members a session's archive may hold: its directory is read whole.
inline constexpr std::uint64_t kMaxSessionMembers = 65536;
// The most of a description file that is read, as fenk's L reads a .DSC: the rest is
// as if the file ended there.
inline constexpr std::size_t kMaxDescriptionFileBytes = 64 * 1024;
// The time the reading of all inputs may take.
inline constexpr unsigned kReadDeadline_s = 60;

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
