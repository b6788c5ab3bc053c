// SPDX-License-Identifier: GPL-3.0-or-later
// Assembly of the platform from its parts, and the small text functions.
#include "platform/platform.h"

#include <iostream>

namespace fenk::platform {

Platform::Platform(PlatformParts parts)
    : parts_(std::move(parts)),
      speaker(*parts_.sound),
      clock(*parts_.time),
      screen(trap, *parts_.video, speaker, *parts_.font,
             parts_.textOut ? *parts_.textOut : std::cout),
      keys(*parts_.video, clock, screen.model()),
      printers(parts_.printerRoutes),
      files(trap, printers),
      ports(screen.model(), &clock, parts_.portDevices.get()) {
  // A printer that keeps the program waiting still lets it quit.
  printers.setQuitWatch([this] { return keys.quitRequestedWhileWaiting(); });
  if (PortDevices* devices = parts_.portDevices.get())
    printers.setPortHeldWatch(
        [devices](const std::string& device) { return devices->printerPortHeld(device); });
}

Platform::~Platform() = default;

std::string Platform::commandLineText() const {
  std::string_view t = parts_.commandLine;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return upperCase(t);
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace fenk::platform
