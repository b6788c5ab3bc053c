// SPDX-License-Identifier: GPL-3.0-or-later
// StartFailureBox: why a start failed, for a user who started fenk from the desktop. Such
// a user has no terminal where standard error shows, so a start that fails (a name to
// open that cannot be opened, a bad setting, a missing font) shows the lines it wrote
// there in a message box as well. Only when standard error is no terminal and there is
// a desktop to show a box on: FENK_VIDEO is not headless and DISPLAY or WAYLAND_DISPLAY
// is set. A script's headless run never waits for a box.
#pragma once

#include <string>
#include <vector>

namespace fenk::platform {

class StartFailureBox {
 public:
  // Collects every line reported on standard error (diagnostics.h) from now on.
  StartFailureBox();
  // A start that has not reached started() failed: the lines collected are shown, and
  // the box waits for the user to close it.
  ~StartFailureBox();
  StartFailureBox(const StartFailureBox&) = delete;
  StartFailureBox& operator=(const StartFailureBox&) = delete;

  // The start went well: the lines so far and later ones are no start failure.
  void started();

 private:
  std::vector<std::string> lines_;
  bool started_ = false;
};

// The text of the box for the lines: one paragraph each, without the "fenk: " in front.
std::string startFailureText(const std::vector<std::string>& lines);

}  // namespace fenk::platform
