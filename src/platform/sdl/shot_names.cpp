// Finding the next free screenshot name.
#include "platform/sdl/shot_names.h"

#include <bitset>
#include <cstdio>
#include <system_error>

namespace fenk::platform {

// Marks the number of every matching name in one pass over the folder, then returns the lowest
// unmarked one, so gaps left by deleted shots are filled again. Nothing is created here: the name
// was free only when the folder was read.
std::optional<std::string> nextShotName(const std::filesystem::path& dir) {
  std::bitset<10000> taken;
  std::error_code ec;
  // Stepped with an error code: a folder that fails while it is read throws nothing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // FENK, four digits and .PNG make 12 characters, which also keeps the fixed positions below in
    // range.
    if (name.size() != 12) continue;
    std::string upper = name;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.compare(0, 4, "FENK") != 0 || upper.compare(8, 4, ".PNG") != 0) continue;
    int n = 0;
    bool digits = true;
    for (int i = 4; i < 8; ++i) {
      if (upper[static_cast<std::size_t>(i)] < '0' || upper[static_cast<std::size_t>(i)] > '9') {
        digits = false;
        break;
      }
      n = n * 10 + (upper[static_cast<std::size_t>(i)] - '0');
    }
    if (digits) taken.set(static_cast<std::size_t>(n));
  }
  // After a broken-off read, a taken number could look free, so no name is given.
  if (ec) return std::nullopt;
  for (std::size_t n = 0; n < taken.size(); ++n) {
    if (taken.test(n)) continue;
    char buf[32];
    std::snprintf(buf, sizeof buf, "FENK%04zu.PNG", n);
    return std::string(buf);
  }
  return std::nullopt;
}

}  // namespace fenk::platform
