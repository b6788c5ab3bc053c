// SPDX-License-Identifier: GPL-3.0-or-later
// Text output to the page, a character at a time.
#include "platform/web/text_screen_web.h"

#include <string>

#include "platform/input/cp437_text.h"
#include "platform/web/page_bridge_web.h"

namespace fenk::platform {

TextScreenWeb::Buffer::int_type TextScreenWeb::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const std::string utf8 = utf8FromCp437(static_cast<unsigned char>(traits_type::to_char_type(c)));
  web::writeText(utf8.data(), static_cast<int>(utf8.size()));
  return c;
}

}  // namespace fenk::platform
