// SPDX-License-Identifier: GPL-3.0-or-later
// TitleNotice: the window's title bar as the place for the notices the DOS screen has no
// room for. The title is "FENK"; a notice makes it "FENK - " and the notice for
// kNoticeShown_ms, after which it is "FENK" again; a later notice takes the place of
// one still shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk::platform {

inline constexpr std::string_view kWindowTitle = "FENK";
inline constexpr std::uint64_t kNoticeShown_ms = 15000;
// The longest notice a title holds, in bytes; a longer one is cut after its last whole
// UTF-8 character within them, and "..." follows.
inline constexpr std::size_t kNoticeBytes = 160;

class TitleNotice {
 public:
  // Shows `notice` (UTF-8) from now_ms on.
  void show(std::string_view notice, std::uint64_t now_ms);
  // The title at now_ms.
  std::string titleAt(std::uint64_t now_ms) const;
  // Milliseconds from now_ms until the title changes back; 0 when it is due, -1 when no
  // notice is shown.
  std::int64_t changeDueIn_ms(std::uint64_t now_ms) const;
  // The notice has gone from the title (the window has been given the plain one).
  void cleared() { notice_.clear(); }

 private:
  std::string notice_;
  std::uint64_t shownAt_ms_ = 0;
};

}  // namespace fenk::platform
