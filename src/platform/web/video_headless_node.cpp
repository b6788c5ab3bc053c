// SPDX-License-Identifier: GPL-3.0-or-later
// The headless video for the web build's tools that run under node (the example pair
// generator): the screen model alone, never waiting, since nothing there waits for a
// key or a signal. It stands in for platform/headless/video_headless.cpp, which waits
// through ppoll, which the browser's C library lacks.
#include "platform/headless/video_headless.h"

namespace fenk::platform {

namespace {

class NodeHeadlessVideo final : public VideoBackend {
 public:
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const ScreenModel&) override {}
  void pumpEvents(KeyBuffer&, int) override {}
  void pause_us(KeyBuffer&, int) override {}
  bool hasKeyboard() const override { return false; }
};

}  // namespace

std::unique_ptr<VideoBackend> makeHeadlessVideo() {
  return std::make_unique<NodeHeadlessVideo>();
}

}  // namespace fenk::platform
