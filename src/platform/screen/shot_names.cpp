// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the next free screenshot name, and writing a screenshot under it.
#include "platform/screen/shot_names.h"

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/diagnostics.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/screen_model.h"
#include "platform/storage/staging.h"

namespace fenk::platform {

// Gathers the screenshot numbers in use from one pass over a folder, then saves an encoded page
// under the lowest number left. writeScreenshot encodes first, so a page that cannot be encoded
// never touches the folder. Finding a name does not reserve it, so each attempt scans the folder
// again before it saves.
std::optional<std::string> nextShotName(const std::filesystem::path& dir) {
  std::bitset<10000> taken;
  std::error_code ec;
  // Stepped with an error code: a folder that fails while it is read throws nothing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // FENK, four digits and .PNG make 12 characters; this length also keeps the comparisons and
    // the digit loop below inside the string.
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
      // Four digits give at most 9999, the last bit of the set: fenk0012.png marks bit 12.
      n = n * 10 + (upper[static_cast<std::size_t>(i)] - '0');
    }
    if (digits) taken.set(static_cast<std::size_t>(n));
  }
  // A scan that broke off may have missed names, and a number missing from the set would pass for
  // free.
  if (ec) return std::nullopt;
  for (std::size_t n = 0; n < taken.size(); ++n) {
    if (taken.test(n)) continue;
    char buf[32];
    std::snprintf(buf, sizeof buf, "FENK%04zu.PNG", n);
    return std::string(buf);
  }
  return std::nullopt;
}

std::string writeScreenshot(HostFiles& host, const std::filesystem::path& dir,
                            const std::uint8_t* pixels) {
  std::string png;
  if (!encodeIndexedPng(pixels, kScreenWidth, kScreenHeight, png))
    return "the memory left is too little";
  // A name taken meanwhile (another fenk's screenshot) moves on to the next one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto name = nextShotName(dir);
    if (!name) return "no free FENKnnnn.PNG name";
    const std::string path = (dir / *name).string();
    std::string reason;
    const int e = saveWholeFile(host, path, png, Placement::FreeName, &reason);
    if (e == 0) return {};
    // Only EEXIST leads to another attempt; other errors end here, with the save's own reason
    // preferred over the errno text.
    if (e != EEXIST)
      return "cannot write " + shownValue(path) + ": " +
             (reason.empty() ? std::strerror(e) : reason);
  }
  return "no free FENKnnnn.PNG name";
}

}  // namespace fenk::platform
