// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a font file on the host: zlib unpacks a gzip-compressed one and reads a plain
// one as it is.
#include "platform/screen/font_file.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdint>

namespace fenk::platform {

std::string readFontFile(const std::string& path, std::vector<std::uint8_t>& data) {
  std::string why;
  const int fd = openFontFile(path, why);
  if (fd < 0) return why;
  gzFile f = gzdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return fontUnreadable(path);
  }
  std::uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0 && data.size() <= kMaxFontBytes)
    data.insert(data.end(), buf, buf + n);
  gzclose(f);
  if (data.size() > kMaxFontBytes) return fontTooLarge(path);
  return n < 0 ? fontUnreadable(path) : "";
}

}  // namespace fenk::platform
