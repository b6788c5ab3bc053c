// SPDX-License-Identifier: GPL-3.0-or-later
// SdlWindow: the window backend. It presents the shown page of the screen model in a
// window titled "FENK", drawn by the processor into SDL's window surface (no GPU
// renderer, so no GL stack is loaded), and turns the window's key events into key
// strings. Alt+Enter toggles full screen and F12 writes a screenshot; neither reaches
// the program. Waiting for events blocks in SDL's event wait and costs nothing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/full_screen_toggle.h"
#include "platform/sdl/picture_scaling.h"
#include "platform/sdl/signal_wakeup.h"
#include "platform/sdl/title_notice.h"
#include "platform/settings.h"
#include "platform/video_backend.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_KeyboardEvent;
union SDL_Event;

namespace fenk::platform {

class SdlWindow final : public VideoBackend {
 public:
  explicit SdlWindow(const Settings& settings);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window; false when there is no display to open it on, after one line on
  // standard error that names the cause and the way out (FENK_VIDEO=headless).
  bool openGraphics() override;
  void closeGraphics() override;
  // Shows the model's shown page when it changed (or the window needs it redrawn), at
  // most once per display refresh; a frame held back is shown by a later present or
  // by the next pumpEvents that waits. Only the rows whose pixels differ from the
  // frame presented last are redrawn and sent to the display; the window's picture
  // is the same as a whole redraw's.
  //
  // pumpEvents returns once a key has come or the user asked to quit, or at the
  // timeout; the window's own events (exposure, resizing) are handled inside.
  void present(const ScreenModel& model) override;
  void pumpEvents(KeyBuffer& keys, int timeout_ms) override;
  // Sleeps (the key polls around it collect the events), no longer than until a frame
  // held back for the refresh falls due, and then shows that frame.
  void pause_us(KeyBuffer& keys, int us) override;
  bool hasKeyboard() const override { return true; }
  void setQuitHandler(std::function<void()> handler) override { onQuit_ = std::move(handler); }
  // While the window is open, a quit signal ends its waits through SignalWakeup.
  void watchQuitSignals(int fd) override;
  // In the title bar (title_notice.h); one that comes before the window opens shows
  // when it opens.
  void showNotice(const std::string& text) override;

  // Where F12 writes its screenshots (the current directory unless changed).
  void setShotFolder(std::filesystem::path dir) { shotFolder_ = std::move(dir); }
  bool isOpen() const { return window_ != nullptr; }
  bool fullScreen() const;
  std::uint32_t windowId() const;
  // The display's refresh interval, the shortest time between two frames.
  double frameInterval_ms() const { return static_cast<double>(frameInterval_us_) / 1000.0; }
  // Frames drawn into the window so far.
  std::uint64_t framesPresented() const { return frames_; }
  // The scale the window was opened at, and the picture's place in it now.
  int openingScale() const { return scale_; }
  PictureRect pictureRectNow() const;
  // The colour of the window pixel (x, y) as 0xRRGGBB, as last presented.
  std::uint32_t windowPixel(int x, int y) const;

 private:
  // Opens the window, or returns false with the cause in `why`; `lastLog` is SDL's
  // last log line so far, named when SDL has no error text.
  bool createWindow(const std::string& lastLog, std::string& why);
  void handle(const SDL_Event& e, KeyBuffer& keys);
  // Takes every event there is, makes the calls other threads asked of the main thread
  // (main_thread_calls.h), and notes a quit signal or a lost display.
  void collect(KeyBuffer& keys);
  // Waits up to timeout_ms (negative: without limit) for the X connection, a call for
  // the main thread or a signal.
  void waitForX(int timeout_ms);
  void handleKeyDown(const SDL_KeyboardEvent& k, KeyBuffer& keys);
  void writeShot();
  void draw(const ScreenModel& model);
  void presentIfDue();
  std::uint64_t now_ms() const;
  std::uint64_t now_us() const;
  // Time until the next frame may be presented, 0 when it may be now.
  std::uint64_t frameDueIn_us() const;

  Settings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* shadow_ = nullptr;  // 32-bit drawing surface when the window's is not
  std::function<void()> onQuit_;
  int signalFd_ = -1;
  int xFd_ = -1;  // the connection to the X server, when the window is shown through one
  std::unique_ptr<SignalWakeup> wakeup_;
  std::filesystem::path shotFolder_ = ".";
  const ScreenModel* model_ = nullptr;
  int scale_ = 1;
  std::uint64_t frameInterval_us_ = 16667;
  std::uint64_t lastPresent_us_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t presentedVersion_ = 0;
  bool needsRedraw_ = true;  // the window lost its picture (opened, resized, exposed)
  // The page as last presented, and the size of the window surface it went into.
  std::vector<std::uint8_t> presented_;
  std::pair<int, int> presentedSize_{0, 0};
  bool dropText_ = false;  // the text of the current key press is not for the program
  bool quitSeen_ = false;  // SDL_QUIT came during the current pumpEvents
  TitleNotice notice_;
  FullScreenToggle fullScreen_;
};

// The window backend for the settings; its openGraphics fails when no window can be made.
std::unique_ptr<VideoBackend> makeSdlVideo(const Settings& settings);

}  // namespace fenk::platform
