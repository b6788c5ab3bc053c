// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a font file, shared by the host's reader and the web edition's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/diagnostics.h"
#include "platform/screen/font_file.h"

namespace fenk::platform {

std::string fontUnreadable(const std::string& path) {
  return "cannot read the font " + shownValue(path);
}

std::string fontTooLarge(const std::string& path) {
  return "the font " + shownValue(path) + " is larger than any font (" +
         std::to_string(kMaxFontBytes) + " bytes at most)";
}

int openFontFile(const std::string& path, std::string& why) {
  // O_NOCTTY keeps a terminal named by mistake from becoming the controlling one; O_CLOEXEC keeps
  // the descriptor out of programs started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = fontUnreadable(path);
    return -1;
  }
  struct stat st {};
  // Asked of the open descriptor, so the answer holds even if the path is replaced meanwhile. The
  // size is the packed one; readFontFile counts the unpacked bytes itself.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    why = "the font " + shownValue(path) + " is not a regular file";
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxFontBytes)
    why = fontTooLarge(path);
  else
    return fd;
  ::close(fd);
  // The caller owns a descriptor only when the result is not negative.
  return -1;
}

}  // namespace fenk::platform
