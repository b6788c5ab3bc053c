// SPDX-License-Identifier: GPL-3.0-or-later
// Names between the program and the host. The program's names are code page 437 bytes,
// as typed; the desktop stores names in UTF-8, and so does the web edition's store. A
// name typed with characters beyond ASCII is stored as their UTF-8 form, a stored
// UTF-8 name is shown and found through its code page 437 form, and a stored name that
// is not well-formed UTF-8 (written byte for byte by an older fenk, say) is the program's
// bytes as they stand. The code page is the program's own table of it (cp437_text.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenk::platform {

// The code page 437 bytes a host name stands for: its characters one byte each, when it
// is well-formed UTF-8 and code page 437 has every one of them; none otherwise.
std::optional<std::string> cp437NameOf(std::string_view hostName);

// A host name as the screen shows it: a well-formed UTF-8 name in code page 437, one
// byte per character and "?" for a character with no glyph there; any other name byte
// for byte.
std::string screenNameOf(std::string_view hostName);

// The host name a code page 437 name is stored under: its UTF-8 form (ASCII and the
// control codes unchanged).
std::string hostNameOf(std::string_view cp437Name);

}  // namespace fenk::platform
