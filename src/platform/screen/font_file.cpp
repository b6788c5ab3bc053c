// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a font file on the host: zlib unpacks a gzip-compressed one and reads a plain
// one as it is.
#include "platform/screen/font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>

#include "platform/diagnostics.h"

namespace fenk::platform {

std::string readFontFile(const std::string& path, std::vector<std::uint8_t>& data) {
  const std::string unreadable = "cannot read the font " + shownValue(path);
  const std::string tooLarge = "the font " + shownValue(path) + " is larger than any font (" +
                               std::to_string(kMaxFontBytes) + " bytes at most)";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return unreadable;
  struct stat st {};
  std::string why;
  // The open descriptor is checked, not the path, so the file examined is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    why = "the font " + shownValue(path) + " is not a regular file";
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxFontBytes)
    why = tooLarge;
  // On success the gzFile owns fd and gzclose closes it; otherwise it is closed below.
  gzFile f = why.empty() ? gzdopen(fd, "rb") : nullptr;
  if (!f) {
    ::close(fd);
    return why.empty() ? unreadable : why;
  }
  std::uint8_t buf[4096];
  int n;
  // The size check above saw only the packed size, so unpacking is bounded too: `data`, empty at
  // the start, exceeds the limit by at most one 4096-byte buffer.
  while ((n = gzread(f, buf, sizeof buf)) > 0 && data.size() <= kMaxFontBytes)
    data.insert(data.end(), buf, buf + n);
  gzclose(f);
  if (data.size() > kMaxFontBytes) return tooLarge;
  // A negative n is a read or unpacking error; `data` may then hold the part read before it.
  return n < 0 ? unreadable : "";
}

}  // namespace fenk::platform
