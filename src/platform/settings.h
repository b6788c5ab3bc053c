// Settings: every run-time setting, read once from the environment at start-up.
// fenk(1) lists them and the rules they are read by.
#pragma once

#include <array>
#include <string>

namespace fenk::platform {

struct Settings {
  std::string video = "window";    // FENK_VIDEO: window | headless
  bool sound = true;               // FENK_SOUND: on | off
  std::string keysPath;            // FENK_KEYS: key script
  double keysTimeout_s = 10.0;     // FENK_KEYS_TIMEOUT: 0 < seconds <= 1000000
  std::string fontPath;            // FENK_FONT: a PSF font instead of the built-in one
  int scale = 0;                   // FENK_SCALE: window scale, 0 = largest that fits
  std::string aspect;              // FENK_ASPECT: "" or "4:3"
  std::string port = "sim";        // FENK_PORT
  std::string portLog;             // FENK_PORT_LOG
  std::array<std::string, 3> lpt;  // FENK_LPT1 … FENK_LPT3
  std::string homeFolder;          // FENK_HOME_FOLDER: the folder to work in ("": the current one)
};

// Reads the settings from the environment; on a bad value, returns false with a message.
bool readSettings(Settings& settings, std::string& error);

}  // namespace fenk::platform
