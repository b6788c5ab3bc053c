// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a font file in the web edition, which has no zlib. In the page the console
// fonts come unpacked: the page's script fetches them from the site and unpacks them
// into the in-memory file system before the program starts (fenk_page.js). Under node,
// where the example generator runs at build time on the host's own files, node's zlib
// unpacks them.
#include <emscripten.h>
#include <emscripten/em_js.h>
#include <unistd.h>

#include <cstdint>

#include "platform/screen/font_file.h"

// The unpacked bytes of the gzip file `path` into `out`, through node's zlib: their
// count (capacity + 1 when they do not fit), or −1 outside node or on a failure.
// clang-format off
EM_JS(int, fenk_web_unpack_font, (const char* path, std::uint8_t* out, int capacity), {
  if (typeof process !== 'object' || !process.versions || !process.versions.node) return -1;
  try {
    var bytes = require('zlib').gunzipSync(require('fs').readFileSync(UTF8ToString(path)));
    if (bytes.length > capacity) return capacity + 1;
    HEAPU8.set(bytes, out);
    return bytes.length;
  } catch (e) {
    return -1;
  }
});
// clang-format on

namespace fenk::platform {

std::string readFontFile(const std::string& path, std::vector<std::uint8_t>& data) {
  std::string why;
  const int fd = openFontFile(path, why);
  if (fd < 0) return why;
  std::uint8_t buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && data.size() <= kMaxFontBytes)
    data.insert(data.end(), buf, buf + n);
  ::close(fd);
  if (n < 0) return fontUnreadable(path);
  if (data.size() > kMaxFontBytes) return fontTooLarge(path);
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    data.assign(kMaxFontBytes + 1, 0);
    const int unpacked =
        fenk_web_unpack_font(path.c_str(), data.data(), static_cast<int>(kMaxFontBytes));
    if (unpacked < 0) return fontUnreadable(path) + ": it is packed, and nothing here unpacks it";
    if (static_cast<std::size_t>(unpacked) > kMaxFontBytes) return fontTooLarge(path);
    data.resize(static_cast<std::size_t>(unpacked));
  }
  return "";
}

}  // namespace fenk::platform
