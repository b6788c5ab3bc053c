// SPDX-License-Identifier: GPL-3.0-or-later
// The notices in the window's title.
#include "platform/sdl/title_notice.h"

namespace fenk::platform {

void TitleNotice::show(std::string_view notice, std::uint64_t now_ms) {
  std::string text;
  for (const char c : notice) text += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  if (text.size() > kNoticeBytes) {
    std::size_t cut = kNoticeBytes;
    // Back to the first byte of the character at the cut.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  notice_ = std::move(text);
  shownAt_ms_ = now_ms;
}

std::string TitleNotice::titleAt(std::uint64_t now_ms) const {
  if (notice_.empty() || changeDueIn_ms(now_ms) == 0) return std::string(kWindowTitle);
  return std::string(kWindowTitle) + " - " + notice_;
}

std::int64_t TitleNotice::changeDueIn_ms(std::uint64_t now_ms) const {
  if (notice_.empty()) return -1;
  const std::uint64_t since = now_ms - shownAt_ms_;
  return since >= kNoticeShown_ms ? 0 : static_cast<std::int64_t>(kNoticeShown_ms - since);
}

}  // namespace fenk::platform
