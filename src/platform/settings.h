// SPDX-License-Identifier: GPL-3.0-or-later
// Settings: every run-time setting, read once from the environment at start-up.
// fenk(1) lists them and the rules they are read by.
#pragma once

#include <array>
#include <string>

namespace fenk::platform {

// FENK_VIDEO: a window, or no window at all (the headless screen).
enum class Video { Window, Headless };
// FENK_ASPECT: the page's pixels shown square (unset), or the picture stretched to 4:3.
enum class Aspect { SquarePixels, FourByThree };

struct Settings {
  Video video = Video::Window;           // FENK_VIDEO: window | headless
  bool sound = true;                     // FENK_SOUND: on | off
  std::string keysPath;                  // FENK_KEYS: key script
  double keysTimeout_s = 10.0;           // FENK_KEYS_TIMEOUT: 0 < seconds <= 1000000
  std::string fontPath;                  // FENK_FONT: a PSF font instead of the built-in one
  int scale = 0;                         // FENK_SCALE: window scale, 0 = largest that fits
  Aspect aspect = Aspect::SquarePixels;  // FENK_ASPECT: unset or 4:3
  std::string port = "sim";              // FENK_PORT
  std::string portLog;                   // FENK_PORT_LOG
  std::array<std::string, 3> lpt;        // FENK_LPT1 … FENK_LPT3
  std::string homeFolder;                // FENK_HOME_FOLDER: the work folder ("": the current one)
};

// Reads the settings from the environment; on a bad value, returns false with a message.
bool readSettings(Settings& settings, std::string& error);

}  // namespace fenk::platform
