// Reading the run-time settings from the environment.
#include "platform/settings.h"

#include <cstdlib>

namespace fenk::platform {

bool readSettings(Settings& s, std::string& error) {
  auto get = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  if (auto v = get("FENK_VIDEO"); !v.empty()) s.video = v;
  if (s.video != "window" && s.video != "headless") {
    error = "FENK_VIDEO must be window or headless, not \"" + s.video + "\"";
    return false;
  }
  if (auto v = get("FENK_SOUND"); !v.empty()) {
    if (v != "on" && v != "off") {
      error = "FENK_SOUND must be on or off, not \"" + v + "\"";
      return false;
    }
    s.sound = v == "on";
  }
  s.keysPath = get("FENK_KEYS");
  if (auto v = get("FENK_KEYS_TIMEOUT"); !v.empty()) {
    char* end = nullptr;
    double t = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || *end != '\0' || !(t > 0) || !(t <= 1e6)) {
      error = "FENK_KEYS_TIMEOUT must be a number of seconds above 0 and up to 1000000, not \"" +
              v + "\"";
      return false;
    }
    s.keysTimeout_s = t;
  }
  s.fontPath = get("FENK_FONT");
  if (auto v = get("FENK_SCALE"); !v.empty()) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (end == v.c_str() || *end != '\0' || n < 1 || n > 16) {
      error = "FENK_SCALE must be a whole number from 1 to 16, not \"" + v + "\"";
      return false;
    }
    s.scale = static_cast<int>(n);
  }
  s.aspect = get("FENK_ASPECT");
  if (!s.aspect.empty() && s.aspect != "4:3") {
    error = "FENK_ASPECT must be 4:3 or unset, not \"" + s.aspect + "\"";
    return false;
  }
  if (auto v = get("FENK_PORT"); !v.empty()) s.port = v;
  s.portLog = get("FENK_PORT_LOG");
  s.lpt = {get("FENK_LPT1"), get("FENK_LPT2"), get("FENK_LPT3")};
  s.homeFolder = get("FENK_HOME_FOLDER");
  return true;
}

}  // namespace fenk::platform
