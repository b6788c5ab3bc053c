// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 window backend: opening the window, presenting the shown page, and the
// window's events.
#include "platform/sdl/window_sdl.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/screen/ega_display.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/shot_names.h"
#include "platform/sdl/keys_sdl.h"
#include "platform/sdl/main_thread_calls.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x11_connection.h"
#include "platform/storage/host_files.h"

namespace fenk::platform {

namespace {

bool fourByThree(const Settings& s) {
  return s.aspect == Aspect::FourByThree;
}

// An environment variable's value, "" when it is not set.
std::string environmentText(const char* name) {
  const char* v = SDL_getenv(name);
  return v ? v : "";
}

// The displays the environment names, and the video driver SDL_VIDEODRIVER asks for.
struct Displays {
  std::string asked, x11, wayland;
};

// Leaves SDL the driver the user asked for; else X11, or Wayland when a Wayland display
// is named. False with the cause when no display is named at all.
bool chooseVideoDriver(const Displays& d, std::string& why) {
  if (!d.asked.empty()) return true;
  if (d.x11.empty() && d.wayland.empty()) {
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  // Without a Wayland display SDL would still try Wayland's default socket after
  // X11, and the Wayland library's complaints about it would reach the user.
  if (d.wayland.empty())
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return true;
}

// What a failure names: the display or displays that were tried.
std::string displaysTried(const Displays& d) {
  if (!d.asked.empty() && d.asked != "x11" && d.asked != "wayland")
    return "the video driver SDL_VIDEODRIVER=" + shownValue(d.asked);
  std::string display;
  if ((d.asked.empty() || d.asked == "x11") && !d.x11.empty())
    display = "the X display " + shownValue(d.x11);
  if ((d.asked.empty() || d.asked == "wayland") && !d.wayland.empty())
    display += (display.empty() ? "the Wayland display " : " and the Wayland display ") +
               shownValue(d.wayland);
  if (display.empty())
    display = d.asked == "x11" ? "the X display (DISPLAY is not set)"
                               : "the Wayland display (WAYLAND_DISPLAY is not set)";
  return display;
}

void setVideoHints() {
  // Drawing goes into the window surface; a GPU renderer behind it would load the GL
  // stack for nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The desktop's screensaver policy holds while the program sits at its menu.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// Starts SDL's video; false when no display can be reached. Without a display SDL
// falls back to drivers that show nothing; only a user who asks for one by name gets it.
bool startVideo(const std::string& asked) {
  SDL_ClearError();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (asked.empty() || SDL_strcasecmp(asked.c_str(), driver) != 0) &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ClearError();
    return false;
  }
  return true;
}

// The scale the window opens at, by the rule of picture_scaling.h for the part of the
// desktop that panels leave free, with a word on standard error when it does not fit.
int chooseScale(int asked, bool stretch) {
  SDL_Rect usable{0, 0, 0, 0};
  bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  if (!known) {
    SDL_DisplayMode mode;
    known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    usable = known ? SDL_Rect{0, 0, mode.w, mode.h} : SDL_Rect{0, 0, 0, 0};
  }
  const int fits = defaultWindowScale(usable.w, usable.h, stretch);
  const int scale = asked > 0 ? asked : fits;
  if (known && asked > fits) {
    const int w = kScreenWidth * scale, h = pictureHeightAtScale1(stretch) * scale;
    reportToStandardError("fenk: the window at FENK_SCALE=" + std::to_string(scale) + " (" +
                          std::to_string(w) + " x " + std::to_string(h) +
                          " and a title bar) does not fit the " + std::to_string(usable.w) + " x " +
                          std::to_string(usable.h) +
                          " the desktop has free; it opens at that size all the same");
  }
  return scale;
}

// Creates the window of w × h with a surface to draw into; null when it is refused
// (SDL's video may then still be running).
SDL_Window* createSurfaceWindow(int w, int h) {
  const auto create = [&] {
    return SDL_CreateWindow("FENK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  };
  SDL_Window* window = create();
  if (window && !SDL_GetWindowSurface(window)) {
    // A video driver without a surface of its own (Wayland): SDL then has to draw the
    // surface through a renderer, which it decides once per start of the video system.
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    window = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? create() : nullptr;
  }
  return window;
}

void setWindowIcon(SDL_Window* window) {
  // SDL copies the icon's pixels; the surface only lends them.
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint8_t*>(kWindowIconRgba), kWindowIconSize, kWindowIconSize, 32,
          kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// The display's refresh interval, or `otherwise` when the display does not say.
std::uint64_t refreshInterval_us(SDL_Window* window, std::uint64_t otherwise) {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
    return static_cast<std::uint64_t>(1000000 / mode.refresh_rate);
  return otherwise;
}

// Events that nothing here uses would only wake the waits; text comes as text events.
void chooseEvents() {
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
  SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
  SDL_StartTextInput();
}

// A black window at once, before the program has drawn anything.
void showBlack(SDL_Window* window) {
  if (SDL_Surface* s = SDL_GetWindowSurface(window)) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
  }
}

}  // namespace

SdlWindow::SdlWindow(const Settings& settings) : settings_(settings) {}

std::uint32_t SdlWindow::windowId() const {
  return window_ ? SDL_GetWindowID(window_) : 0;
}

std::uint64_t SdlWindow::now_ms() const {
  return SDL_GetTicks64();
}

std::uint64_t SdlWindow::now_us() const {
  static const std::uint64_t frequency = SDL_GetPerformanceFrequency();
  const std::uint64_t count = SDL_GetPerformanceCounter();
  return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

std::uint64_t SdlWindow::frameDueIn_us() const {
  const std::uint64_t since = now_us() - lastPresent_us_;
  return frames_ == 0 || since >= frameInterval_us_ ? 0 : frameInterval_us_ - since;
}

SdlWindow::~SdlWindow() {
  closeGraphics();
}

bool SdlWindow::openGraphics() {
  if (window_) return true;
  // SDL's own log lines during the opening are held back: the one line below says
  // what went wrong, with SDL's last log line when SDL has no error text of its own.
  SDL_LogOutputFunction previousLog = nullptr;
  void* previousLogData = nullptr;
  SDL_LogGetOutputFunction(&previousLog, &previousLogData);
  std::string lastLog;
  SDL_LogSetOutputFunction([](void* data, int, SDL_LogPriority,
                              const char* message) { *static_cast<std::string*>(data) = message; },
                           &lastLog);
  std::string why;
  const bool opened = createWindow(lastLog, why);
  SDL_LogSetOutputFunction(previousLog, previousLogData);
  if (opened && notice_.changeDueIn_ms(now_ms()) > 0)
    SDL_SetWindowTitle(window_, notice_.titleAt(now_ms()).c_str());
  if (!opened) {
    reportToStandardError("fenk: cannot open the window: " + why +
                          "; for a run without a window set FENK_VIDEO=headless");
  }
  return opened;
}

bool SdlWindow::createWindow(const std::string& lastLog, std::string& why) {
  const Displays displays{environmentText("SDL_VIDEODRIVER"), environmentText("DISPLAY"),
                          environmentText("WAYLAND_DISPLAY")};
  if (!chooseVideoDriver(displays, why)) return false;
  const auto refused = [&](const std::string& what) {
    const char* error = SDL_GetError();
    const std::string sdl = error && *error ? error : lastLog;
    why = displaysTried(displays) + " " + what + (sdl.empty() ? std::string() : " (" + sdl + ")");
    return false;
  };
  setVideoHints();
  if (!startVideo(displays.asked)) return refused("cannot be reached");
  const bool stretch = fourByThree(settings_);
  scale_ = chooseScale(settings_.scale, stretch);
  window_ = createSurfaceWindow(kScreenWidth * scale_, pictureHeightAtScale1(stretch) * scale_);
  if (!window_) {
    refused("refused the window");
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  setWindowIcon(window_);
  frameInterval_us_ = refreshInterval_us(window_, frameInterval_us_);
  chooseEvents();
  // On X11 the waits are this backend's own, on the connection and the signals; SDL's
  // wait would wake itself through a second connection, whose loss ends the process.
  xFd_ = watchX11Connection(window_);
  if (signalFd_ >= 0 && xFd_ < 0) wakeup_ = std::make_unique<SignalWakeup>(signalFd_);
  needsRedraw_ = true;
  showBlack(window_);
  return true;
}

void SdlWindow::closeGraphics() {
  if (!window_) return;
  wakeup_.reset();
  xFd_ = -1;
  if (x11ConnectionLost()) {
    // Closing the window would talk to the X server through SDL's second connection,
    // whose loss Xlib answers by ending the process; the process ends soon anyway.
    window_ = nullptr;
    return;
  }
  if (shadow_) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::showNotice(const std::string& text) {
  notice_.show(text, now_ms());
  if (window_) SDL_SetWindowTitle(window_, notice_.titleAt(now_ms()).c_str());
}

void SdlWindow::watchQuitSignals(int fd) {
  signalFd_ = fd;
  if (window_ && xFd_ < 0) wakeup_ = std::make_unique<SignalWakeup>(fd);
}

bool SdlWindow::fullScreen() const {
  return window_ && fullScreen_.isFullScreen(window_);
}

PictureRect SdlWindow::pictureRectNow() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
  return pictureRect(w, h, fourByThree(settings_));
}

std::uint32_t SdlWindow::windowPixel(int x, int y) const {
  if (!window_) return 0;
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  const auto* p =
      static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  std::memcpy(&v, p, std::min<std::size_t>(s->format->BytesPerPixel, sizeof v));
  Uint8 r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

void SdlWindow::present(const ScreenModel& model) {
  model_ = &model;
  if (!window_) return;
  if (!needsRedraw_ && model.shownVersion() == presentedVersion_) return;
  presentIfDue();
}

void SdlWindow::presentIfDue() {
  if (!model_ || !window_) return;
  if (!needsRedraw_ && model_->shownVersion() == presentedVersion_) return;
  if (frameDueIn_us() > 0) return;
  const std::uint64_t now = now_us();
  draw(*model_);
  lastPresent_us_ = now;
}

void SdlWindow::draw(const ScreenModel& model) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  SDL_Surface* target = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (!shadow_ || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_) SDL_FreeSurface(shadow_);
      shadow_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!shadow_) return;
    }
    target = shadow_;
  }
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t rgb = kEgaPalette[i];
    palette[i] = SDL_MapRGB(target->format, static_cast<Uint8>(rgb >> 16),
                            static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  const PictureRect rect = pictureRect(target->w, target->h, fourByThree(settings_));
  const std::uint8_t* page = model.pageData(model.shownPage());
  auto* pixels = static_cast<std::uint32_t*>(target->pixels);
  const int pitch = target->pitch / 4;
  // The whole window when it lost its picture or changed its size; otherwise only the
  // rows of the picture whose pixels differ from the frame presented last.
  const bool whole = needsRedraw_ || presented_.size() != kPagePixels ||
                     presentedSize_ != std::pair{target->w, target->h};
  std::vector<SDL_Rect> changed;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  if (whole) {
    drawPicture(page, palette, pixels, pitch, target->w, target->h, rect, palette[0]);
    presented_.assign(page, page + kPagePixels);
    presentedSize_ = {target->w, target->h};
  } else {
    // Runs of changed rows; a gap of a few unchanged rows is redrawn with them rather
    // than sent as a rectangle of its own.
    constexpr int kJoinGap = 8;
    const auto rowChanged = [&](int y) {
      return std::memcmp(page + y * kScreenWidth, presented_.data() + y * kScreenWidth,
                         kScreenWidth) != 0;
    };
    for (int y = 0; y < kScreenHeight;) {
      if (!rowChanged(y)) {
        ++y;
        continue;
      }
      int last = y;
      for (int next = y + 1; next < kScreenHeight && next <= last + kJoinGap; ++next)
        if (rowChanged(next)) last = next;
      const RowBand band = drawPictureRows(page, palette, pixels, pitch, target->w, target->h, rect,
                                           palette[0], y, last);
      std::memcpy(presented_.data() + y * kScreenWidth, page + y * kScreenWidth,
                  static_cast<std::size_t>(last - y + 1) * kScreenWidth);
      if (band.end > band.first)
        changed.push_back({0, band.first, target->w, band.end - band.first});
      y = last + 1;
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (whole) {
    if (target != surface) SDL_BlitSurface(target, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window_);
  } else if (!changed.empty()) {
    if (target != surface)
      for (SDL_Rect r : changed) SDL_BlitSurface(target, &r, surface, &r);
    SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
  }
  presentedVersion_ = model.shownVersion();
  needsRedraw_ = false;
  ++frames_;
}

void SdlWindow::pumpEvents(KeyBuffer& keys, int timeout_ms) {
  if (!window_) {
    if (timeout_ms > 0) SDL_Delay(static_cast<Uint32>(timeout_ms));
    return;
  }
  // The wait ends early for a key or a request to quit, not for the window's own events.
  const std::size_t before = keys.size();
  quitSeen_ = false;
  collect(keys);
  presentIfDue();
  const auto answered = [&] { return keys.size() > before || quitSeen_; };
  if (timeout_ms == 0 || answered()) return;

  const std::uint64_t start = now_ms();
  for (;;) {
    // Wait for an event, but no longer than until a held-back frame is due.
    long long wait = -1;
    const long long elapsed = static_cast<long long>(now_ms() - start);
    if (timeout_ms > 0) wait = std::max<long long>(0, timeout_ms - elapsed);
    if (model_ && (needsRedraw_ || model_->shownVersion() != presentedVersion_)) {
      const auto dueIn = static_cast<long long>((frameDueIn_us() + 999) / 1000);
      wait = wait < 0 ? dueIn : std::min(wait, dueIn);
    }
    // … nor than until a notice leaves the title.
    if (const long long noticeDue = notice_.changeDueIn_ms(now_ms()); noticeDue >= 0)
      wait = wait < 0 ? noticeDue : std::min(wait, noticeDue);
    const int wait_ms = static_cast<int>(std::min<long long>(wait, INT_MAX));
    if (xFd_ >= 0) {
      // Presenting may have left events in the X library's queue: those first.
      collect(keys);
      if (answered()) return;
      waitForX(wait_ms);
      collect(keys);
    } else {
      SDL_Event e;
      if (wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait_ms)) {
        handle(e, keys);
        collect(keys);
      }
    }
    presentIfDue();
    if (answered()) return;
    if (timeout_ms > 0 && now_ms() - start >= static_cast<std::uint64_t>(timeout_ms)) return;
  }
}

void SdlWindow::collect(KeyBuffer& keys) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, keys);
  runMainThreadCalls();
  if (notice_.changeDueIn_ms(now_ms()) == 0) {
    SDL_SetWindowTitle(window_, std::string(kWindowTitle).c_str());
    notice_.cleared();
  }
  if (quitSeen_) return;
  pollfd signal{signalFd_, POLLIN, 0};
  const bool signalled = signalFd_ >= 0 && ::poll(&signal, 1, 0) > 0;
  if (signalled || x11ConnectionLost()) {
    quitSeen_ = true;
    if (onQuit_) onQuit_();
  }
}

void SdlWindow::waitForX(int timeout_ms) {
  pollfd fds[3] = {{xFd_, POLLIN, 0}, {mainThreadCallsFd(), POLLIN, 0}, {signalFd_, POLLIN, 0}};
  ::poll(fds, signalFd_ >= 0 ? 3 : 2, timeout_ms);
}

void SdlWindow::pause_us(KeyBuffer& keys, int us) {
  // A sleep cut short for a frame held back for the refresh. On X11 it waits on the
  // connection, the main-thread calls and the quit signals, so that whatever comes
  // ends it; SDL's own wait costs several times as much per wake-up. Otherwise a plain
  // sleep: the key polls around the pause collect the events.
  if (window_ && model_ && (needsRedraw_ || model_->shownVersion() != presentedVersion_))
    us = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(us), frameDueIn_us()));
  if (xFd_ >= 0 && us > 0) {
    const timespec ts{us / 1000000, (us % 1000000) * 1000L};
    pollfd fds[3] = {{xFd_, POLLIN, 0}, {mainThreadCallsFd(), POLLIN, 0}, {signalFd_, POLLIN, 0}};
    if (::ppoll(fds, signalFd_ >= 0 ? 3 : 2, &ts, nullptr) > 0) collect(keys);
  } else {
    sleepOnHost_us(us);
  }
  presentIfDue();
}

void SdlWindow::handle(const SDL_Event& e, KeyBuffer& keys) {
  switch (e.type) {
    case SDL_QUIT:  // also the window's close button: it is the only window
      quitSeen_ = true;
      if (onQuit_) onQuit_();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          needsRedraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      handleKeyDown(e.key, keys);
      break;
    case SDL_TEXTINPUT:
      if (!dropText_)
        for (char c : cp437FromUtf8(e.text.text)) keys.push_back(std::string(1, c));
      break;
    default:
      break;
  }
}

void SdlWindow::handleKeyDown(const SDL_KeyboardEvent& k, KeyBuffer& keys) {
  const SDL_Scancode sc = k.keysym.scancode;
  const Uint16 mod = k.keysym.mod;
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
    dropText_ = true;
    if (!k.repeat) {
      fullScreen_.toggle(window_);
      needsRedraw_ = true;
    }
    return;
  }
  if (sc == SDL_SCANCODE_F12) {
    dropText_ = true;
    if (!k.repeat) writeShot();
    return;
  }
  KeyDownMeaning m = keyDownMeaning(sc, k.keysym.sym, mod);
  dropText_ = m.dropText;
  if (!m.key.empty()) keys.push_back(std::move(m.key));
}

void SdlWindow::writeShot() {
  if (!model_) return;
  const std::string why =
      writeScreenshot(systemHostFiles(), shotFolder_, model_->pageData(model_->shownPage()));
  if (why.empty()) return;
  reportToStandardError("fenk: screenshot not written: " + why);
  showNotice("screenshot not written: " + why);
}

std::unique_ptr<VideoBackend> makeSdlVideo(const Settings& settings) {
  return std::make_unique<SdlWindow>(settings);
}

}  // namespace fenk::platform
