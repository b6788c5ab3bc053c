// The SDL2 window backend. (Stand-in until the window lands: no window can be made.)
#include "platform/sdl/video_sdl.h"

namespace fenk::platform {

namespace {

class NoWindow final : public VideoBackend {
 public:
  bool openGraphics() override { return false; }
  void closeGraphics() override {}
  void present(const ScreenModel&) override {}
  void pumpEvents(KeyBuffer&, int) override {}
  bool hasKeyboard() const override { return false; }
};

}  // namespace

std::unique_ptr<VideoBackend> makeSdlVideo(const Settings&) { return std::make_unique<NoWindow>(); }
std::unique_ptr<SoundBackend> makeSdlSound() { return std::make_unique<SilentSound>(); }

}  // namespace fenk::platform
