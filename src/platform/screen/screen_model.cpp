// SPDX-License-Identifier: GPL-3.0-or-later
// Page selection, deferred drawings and the graphics controller of the screen model.
#include "platform/screen/screen_model.h"

#include <utility>

#include "platform/screen/ega_display.h"

namespace fenk::platform {

ScreenModel::ScreenModel() : pixels_(2 * kPagePixels, 0), draw_(pixels_.data()) {}

void ScreenModel::setPages(int drawPage, int shownPage) {
  drawPage_ = drawPage & 1;
  if ((shownPage & 1) != shownPage_) ++shownVersion_;
  shownPage_ = shownPage & 1;
  draw_ = pixels_.data() + drawPage_ * kPagePixels;
}

void ScreenModel::deferDrawing(int page, std::function<void()> draw) {
  deferred_[slot(page)] = std::move(draw);
  if ((page & 1) == shownPage_) ++shownVersion_;
}

void ScreenModel::runDeferred(int page) const {
  // Taken out first: the drawing reaches the page through these same accessors.
  const std::function<void()> draw = std::move(deferred_[slot(page)]);
  deferred_[slot(page)] = nullptr;
  draw();
}

void ScreenModel::graphicsControllerOut(int port, std::uint8_t value) {
  if (port == kGraphicsIndex) {
    gcIndex_ = value & 0x0F;
  } else if (port == kGraphicsData && gcIndex_ == kReadMapSelect) {
    readMapSelect_ = value & 3;
  }
}

}  // namespace fenk::platform
