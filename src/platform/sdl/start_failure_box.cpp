// SPDX-License-Identifier: GPL-3.0-or-later
// The start's failures in SDL's message box.
#include "platform/sdl/start_failure_box.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

bool setAndNotEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// A desktop user, who sees no standard error but can see a box.
bool desktopWithoutTerminal() {
  if (::isatty(STDERR_FILENO)) return false;
  const char* video = std::getenv("FENK_VIDEO");
  if (video != nullptr && std::string_view(video) == "headless") return false;
  return setAndNotEmpty("DISPLAY") || setAndNotEmpty("WAYLAND_DISPLAY");
}

}  // namespace

std::string startFailureText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    std::string_view l = line;
    if (l.substr(0, 6) == "fenk: ") l.remove_prefix(6);
    if (!text.empty()) text += "\n\n";
    text += l;
  }
  return text;
}

StartFailureBox::StartFailureBox() {
  copyStandardErrorLines([this](const std::string& line) { lines_.push_back(line); });
}

StartFailureBox::~StartFailureBox() {
  copyStandardErrorLines({});
  if (started_ || lines_.empty() || !desktopWithoutTerminal()) return;
  // Without a display to show it on, the box fails at once; the lines are on
  // standard error all the same.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "FENK could not start",
                           startFailureText(lines_).c_str(), nullptr);
}

void StartFailureBox::started() {
  started_ = true;
  lines_.clear();
  copyStandardErrorLines({});
}

}  // namespace fenk::platform
