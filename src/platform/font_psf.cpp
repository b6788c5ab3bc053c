// Loading a PSF font for FENK_FONT. (Being written.)
#include "platform/font_cp437.h"

namespace fenk::platform {

bool loadPsfFont(const std::string& path, Font8x8&, std::string& error) {
  error = "cannot load the font " + path;
  return false;
}

}  // namespace fenk::platform
