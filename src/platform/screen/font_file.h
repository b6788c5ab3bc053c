// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a font file, unpacked. The host reads gzip-compressed and plain files
// (font_file.cpp); the web edition has a reader of its own (platform/web).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fenk::platform {

// A font file is a few kilobytes; anything larger than this, packed or unpacked, is
// not a font.
inline constexpr std::size_t kMaxFontBytes = std::size_t{1} << 20;

// Why the font at `path` could not be read, and why it is refused as too large: the
// texts of the readers' failures.
std::string fontUnreadable(const std::string& path);
std::string fontTooLarge(const std::string& path);

// Opens the font file at `path` for reading, without waiting, and checks that it is a
// regular file of at most kMaxFontBytes: its descriptor, or −1 with the reason in `why`.
// Both readers start here (font_open.cpp).
int openFontFile(const std::string& path, std::string& why);

// Reads the whole font file at `path`, unpacked, into `data`; "" or a message. Only a
// regular file is read, and it is opened without waiting, so that a FIFO or a device
// named by mistake is refused at once instead of holding up the start.
std::string readFontFile(const std::string& path, std::vector<std::uint8_t>& data);

}  // namespace fenk::platform
