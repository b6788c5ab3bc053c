// SPDX-License-Identifier: GPL-3.0-or-later
// The window backend: key events into PC key strings and text into code page 437, the
// picture's place and scaling in the window, screenshot names; then, on a private
// Xvfb server, the real window: keys typed with xdotool, presenting (only changes, a
// page flip complete, at most once per refresh), the keys the window keeps for itself,
// scale and letterbox, closing and signals; and the speaker through SDL audio.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input/pc_keys.h"
#include "platform/quit_signals.h"
#include "platform/screen/ega_display.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/shot_names.h"
#include "platform/sdl/keys_sdl.h"
#include "platform/sdl/main_thread_calls.h"
#include "platform/sdl/picture_scaling.h"
#include "platform/sdl/sound_sdl.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_sdl.h"
#include "platform/storage/host_files.h"
#include "support/faulty_files.h"
#include "support/test_files.h"
#include "support/window_xvfb.h"

namespace fenk::platform {

void PrintTo(const PictureRect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace {

namespace fs = std::filesystem;

std::string ext(int scan) {
  std::string key(2, '\0');
  key[1] = static_cast<char>(scan);
  return key;
}

// ---- key events -----------------------------------------------------------------

TEST(WindowKeys, KeysWithoutCharactersGiveTheirPcKeyStrings) {
  struct Case {
    const char* name;
    SDL_Scancode sc;
    SDL_Keycode key;
    Uint16 mod;
    PcKey pcKey;
    unsigned pcMods;
  };
  const Case cases[] = {
      {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, PcKey::Enter, 0},
      {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, PcKey::Enter, 0},
      {"ctrl+enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, PcKey::Enter, kPcCtrl},
      {"esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, PcKey::Esc, 0},
      {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, PcKey::Backspace, 0},
      {"tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, PcKey::Tab, 0},
      {"shift+tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, PcKey::Tab, kPcShift},
      {"home", SDL_SCANCODE_HOME, SDLK_HOME, 0, PcKey::Home, 0},
      {"up", SDL_SCANCODE_UP, SDLK_UP, 0, PcKey::Up, 0},
      {"pgup", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, PcKey::PgUp, 0},
      {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, PcKey::Left, 0},
      {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, PcKey::Right, 0},
      {"end", SDL_SCANCODE_END, SDLK_END, 0, PcKey::End, 0},
      {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, PcKey::Down, 0},
      {"pgdn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, PcKey::PgDn, 0},
      {"ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, PcKey::Ins, 0},
      {"del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, PcKey::Del, 0},
      {"shift+left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RSHIFT, PcKey::Left, kPcShift},
      {"ctrl+left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, PcKey::Left, kPcCtrl},
      {"ctrl+pgup", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_RCTRL, PcKey::PgUp, kPcCtrl},
      {"alt+home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LALT, PcKey::Home, kPcAlt},
      {"f1", SDL_SCANCODE_F1, SDLK_F1, 0, PcKey::F1, 0},
      {"f10", SDL_SCANCODE_F10, SDLK_F10, 0, PcKey::F10, 0},
      {"shift+f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, PcKey::F1, kPcShift},
      {"ctrl+f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, PcKey::F10, kPcCtrl},
      {"alt+f4", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, PcKey::F4, kPcAlt},
      {"altgr+f11 is f11", SDL_SCANCODE_F11, SDLK_F11, KMOD_RALT, PcKey::F11, 0},
      {"ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, PcKey::A, kPcCtrl},
      {"ctrl+z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, PcKey::Z, kPcCtrl},
      {"ctrl+shift+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, PcKey::C,
       kPcCtrl | kPcShift},
      {"ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, PcKey::BracketLeft,
       kPcCtrl},
      {"ctrl+2", SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL, PcKey::Digit2, kPcCtrl},
      // The layout decides the letter for Ctrl, the key's place the scan code for Alt.
      {"ctrl+q on the a key (azerty)", SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL, PcKey::Q, kPcCtrl},
      {"alt+a key (azerty)", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, PcKey::Q, kPcAlt},
      {"alt+x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, PcKey::X, kPcAlt},
      {"alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, PcKey::Digit1, kPcAlt},
      {"alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, PcKey::Digit0, kPcAlt},
      {"alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT, PcKey::Equals, kPcAlt},
      {"keypad 7, num lock off", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, PcKey::Home, 0},
      {"keypad 2, num lock off", SDL_SCANCODE_KP_2, SDLK_KP_2, 0, PcKey::Down, 0},
      {"keypad 0, num lock off", SDL_SCANCODE_KP_0, SDLK_KP_0, 0, PcKey::Ins, 0},
      {"keypad point, num lock off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, PcKey::Del, 0},
      {"shift+keypad 9, num lock on", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM | KMOD_LSHIFT,
       PcKey::PgUp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyDownMeaning m = keyDownMeaning(c.sc, c.key, c.mod);
    EXPECT_EQ(m.key, pcKeyString(c.pcKey, c.pcMods).value());
    EXPECT_TRUE(m.dropText);
  }
}

TEST(WindowKeys, KeysThatTypeCharactersAreLeftToTheTextEvents) {
  struct Case {
    const char* name;
    SDL_Scancode sc;
    SDL_Keycode key;
    Uint16 mod;
    bool dropText;
  };
  const Case cases[] = {
      {"a", SDL_SCANCODE_A, SDLK_a, 0, false},
      {"shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, false},
      {"caps lock a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, false},
      {"AltGr+q (right Alt types characters)", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, false},
      {"keypad 7, num lock on", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, false},
      {"shift+keypad 7, num lock off", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_LSHIFT, false},
      {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, false},
      {"shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, false},
      // Keys a PC keyboard gave nothing for: no key, and their text is dropped too.
      {"keypad 5, num lock off", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, true},
      {"ctrl+1", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, true},
      {"alt+comma", SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_LALT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyDownMeaning m = keyDownMeaning(c.sc, c.key, c.mod);
    EXPECT_EQ(m.key, "");
    EXPECT_EQ(m.dropText, c.dropText);
  }
}

// The upper half agrees with the C library's own code page 437 table, byte for byte.
TEST(WindowKeys, UnicodeToCodePage437MatchesTheSystemTable) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no CP437 converter";
  for (int b = 128; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[4] = {};
    char* ip = &in;
    char* op = out;
    std::size_t il = 1, ol = 4;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1)) << b;
    const char32_t c = static_cast<unsigned char>(out[0]) |
                       static_cast<unsigned char>(out[1]) << 8 |
                       static_cast<unsigned char>(out[2]) << 16;
    EXPECT_EQ(cp437FromUnicode(c), b) << "U+" << std::hex << static_cast<unsigned>(c);
  }
  iconv_close(cd);
  for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_EQ(cp437FromUnicode(c), static_cast<int>(c));
}

TEST(WindowKeys, TextBecomesCodePage437BytesAndTheRestIsDropped) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"ascii", "aZ 9~", "aZ 9~"},
      {"accents and micro", "\xC3\xA9\xC2\xB5", "\x82\xE6"},
      {"greek mu is the micro glyph", "\xCE\xBC", "\xE6"},
      {"euro sign has no code",
       "a\xE2\x82\xAC"
       "b",
       "ab"},
      {"emoji (four bytes) dropped", "\xF0\x9F\x98\x80x", "x"},
      {"control characters dropped", "\x01\x7F", ""},
      {"cut-off sequence dropped", "a\xC3", "a"},
      {"stray continuation byte dropped",
       "\x80"
       "a",
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cp437FromUtf8(c.utf8), c.expected);
  }
}

// ---- the picture in the window ----------------------------------------------------

TEST(WindowPicture, WholeScalesCentredAndLetterboxed) {
  struct Case {
    int w, h;
    bool fourByThree;
    PictureRect expected;
  };
  const Case cases[] = {
      {640, 350, false, {0, 0, 640, 350}},
      {1280, 700, false, {0, 0, 1280, 700}},
      {1279, 700, false, {319, 175, 640, 350}},  // one pixel short of scale 2
      {1920, 1080, false, {0, 15, 1920, 1050}},  // scale 3, bars above and below
      {2000, 700, false, {360, 0, 1280, 700}},   // bars left and right
      {1920, 1080, true, {320, 60, 1280, 960}},  // 4:3 at scale 2
      {640, 480, true, {0, 0, 640, 480}},
      {320, 350, false, {0, 87, 320, 175}},  // smaller than scale 1: same shape
      {640, 100, false, {229, 0, 182, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fourByThree ? " 4:3" : ""));
    EXPECT_EQ(pictureRect(c.w, c.h, c.fourByThree), c.expected);
  }
  EXPECT_EQ(largestScale(1280, 1024 - 48, false), 2);
  EXPECT_EQ(largestScale(3840, 2160 - 48, false), 6);
  EXPECT_EQ(largestScale(3840, 2160 - 48, true), 4);
  EXPECT_EQ(largestScale(800, 300, false), 1);
  // The window's default: the picture and a title bar in the desktop's free part.
  EXPECT_EQ(defaultWindowScale(1280, 992, true), 2);
  EXPECT_EQ(defaultWindowScale(1280, 991, true), 1);
  EXPECT_EQ(defaultWindowScale(1920, 1080 - 40, false), 2);
  EXPECT_EQ(defaultWindowScale(0, 0, false), 1);
}

// Each source pixel becomes a k × k block; the bars are the border colour.
TEST(WindowPicture, NearestNeighbourBlocksAndBars) {
  std::vector<std::uint8_t> page(kPagePixels, 0);
  page[0] = 1;                          // (0, 0)
  page[1] = 2;                          // (1, 0)
  page[kScreenWidth] = 3;               // (0, 1)
  page[349 * kScreenWidth + 639] = 15;  // bottom right
  std::array<std::uint32_t, 16> pal{};
  for (std::uint32_t i = 0; i < 16; ++i) pal[i] = 0x100 + i;
  const int w = 1290, h = 710;
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(w * h), 0xDEAD);
  const PictureRect r = pictureRect(w, h, false);
  ASSERT_EQ(r, (PictureRect{5, 5, 1280, 700}));
  drawPicture(page.data(), pal, dst.data(), w, w, h, r, 0xB0);
  auto at = [&](int x, int y) { return dst[static_cast<std::size_t>(y * w + x)]; };
  EXPECT_EQ(at(4, 5), 0xB0u);  // bar left of the picture
  EXPECT_EQ(at(5, 4), 0xB0u);  // bar above
  for (int dy : {0, 1})
    for (int dx : {0, 1}) {
      EXPECT_EQ(at(5 + dx, 5 + dy), 0x101u);
      EXPECT_EQ(at(7 + dx, 5 + dy), 0x102u);
      EXPECT_EQ(at(5 + dx, 7 + dy), 0x103u);
    }
  EXPECT_EQ(at(9, 5), 0x100u);
  EXPECT_EQ(at(5 + 1279, 5 + 699), 0x10Fu);
  EXPECT_EQ(at(5 + 1278, 5 + 698), 0x10Fu);
  EXPECT_EQ(at(5 + 1277, 5 + 699), 0x100u);
  EXPECT_EQ(at(5 + 1280, 5 + 699), 0xB0u);  // bar right
  EXPECT_EQ(at(5 + 1279, 5 + 700), 0xB0u);  // bar below
}

// Stretched to 4:3, 350 rows fill 480: every source row appears, in order, once or twice.
TEST(WindowPicture, FourByThreeShowsEveryRowInOrder) {
  std::vector<std::uint8_t> page(kPagePixels, 0);
  for (int y = 0; y < kScreenHeight; ++y) page[static_cast<std::size_t>(y * kScreenWidth)] = y % 16;
  std::array<std::uint32_t, 16> pal{};
  for (std::uint32_t i = 0; i < 16; ++i) pal[i] = i;
  std::vector<std::uint32_t> dst(640 * 480, 99);
  drawPicture(page.data(), pal, dst.data(), 640, 640, 480, pictureRect(640, 480, true), 99);
  int row = 0, repeats = 0;
  for (int y = 1; y < 480; ++y) {
    const auto v = dst[static_cast<std::size_t>(y * 640)];
    const auto prev = dst[static_cast<std::size_t>((y - 1) * 640)];
    if (v == prev) {
      ++repeats;
      ASSERT_LE(repeats, 1) << "row " << y;
    } else {
      ++row;
      repeats = 0;
      ASSERT_EQ(v, static_cast<std::uint32_t>(row % 16)) << "row " << y;
    }
  }
  EXPECT_EQ(row, 349);
}

TEST(WindowShots, NextFreeNameIgnoresCaseAndFillsGaps) {
  const fs::path dir = test::freshFolder("fenk-shots");
  EXPECT_EQ(nextShotName(dir), "FENK0000.PNG");
  for (const char* f :
       {"fenk0000.png", "FENK0001.PNG", "FENK0003.PNG", "FENK00x2.PNG", "FENK0002.PNGX"})
    std::ofstream(dir / f) << "x";
  EXPECT_EQ(nextShotName(dir), "FENK0002.PNG");
  fs::remove_all(dir);
  EXPECT_EQ(nextShotName(dir), std::nullopt);
}

// F12 on a full disk, or with a name that cannot be created, leaves no FENKnnnn.PNG
// and says why; the next shot takes the first free name and is the page's PNG.
TEST(WindowShots, AShotIsWrittenWholeOrNotAtAll) {
  const fs::path dir = test::freshFolder("fenk-shots");
  std::vector<std::uint8_t> page(static_cast<std::size_t>(kPagePixels), 9);
  page[3] = 14;
  struct Case {
    const char* what;
    test::FaultPlan plan;
    const char* reason;
  };
  test::FaultPlan full;
  full.diskFullAfterBytes = 100;
  test::FaultPlan noSync;
  noSync.fsyncErrno = EIO;
  test::FaultPlan refused;
  refused.failOpenOf = "FENK0000";
  for (const Case& c :
       {Case{"disk full", full, "No space left on device"},
        Case{"flush fails", noSync, "Input/output error"}, Case{"create refused", refused, ""}}) {
    SCOPED_TRACE(c.what);
    test::FaultyFiles host(c.plan);
    const std::string why = writeScreenshot(host, dir, page.data());
    const std::string reason =
        *c.reason ? std::string(c.reason)
                  : "cannot create a file in the folder " + dir.string() + ": Permission denied";
    EXPECT_EQ(why, "cannot write " + (dir / "FENK0000.PNG").string() + ": " + reason);
    EXPECT_TRUE(fs::is_empty(dir)) << *test::entries(dir).begin();
  }
  std::ofstream(dir / "FENK0000.PNG") << "the user's";
  EXPECT_EQ(writeScreenshot(systemHostFiles(), dir, page.data()), "");
  std::string expected;
  ASSERT_TRUE(encodeIndexedPng(page.data(), kScreenWidth, kScreenHeight, expected));
  EXPECT_EQ(test::slurp(dir / "FENK0001.PNG"), expected);
  EXPECT_EQ(test::slurp(dir / "FENK0000.PNG"), "the user's");
  EXPECT_EQ(test::entries(dir).size(), 2u);
  fs::remove_all(dir);
}

// ---- the real window, on a private X server ----------------------------------------
//
// What these tests wait for they wait for by its effect (a key arrived, the picture
// moved); the time limits on those waits are long, and are reached only when the
// window hangs, however busy the machine is.

constexpr auto kHangLimit = std::chrono::seconds(60);

class WindowOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.start()) GTEST_SKIP() << xvfb_.why();
    test::useDisplay(xvfb_.display());
    dir_ = test::freshFolder("fenk-window");
  }
  void TearDown() override {
    window_.reset();
    fs::remove_all(dir_);
  }

  SdlWindow& open(Settings s = {}) {
    window_ = std::make_unique<SdlWindow>(s);
    EXPECT_TRUE(window_->openGraphics()) << SDL_GetError();
    window_->setShotFolder(dir_);
    window_->setQuitHandler([this] { ++quits_; });
    window_->present(model_);
    return *window_;
  }

  unsigned long xWindow() {
    if (!xWindow_) xWindow_ = test::findWindow(xvfb_.display(), "FENK");
    return xWindow_;
  }

  // The window's size as the X server has it, and as SDL draws for it.
  std::pair<std::pair<unsigned, unsigned>, std::pair<int, int>> sizes(SdlWindow& w) {
    using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*,
                                unsigned*, unsigned*, unsigned*);
    test::XLib x;
    std::pair<unsigned, unsigned> server{0, 0};
    const auto getGeometry = reinterpret_cast<GetGeometry>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
    if (x.load() && getGeometry) {
      if (void* d = x.openDisplay(xvfb_.display().c_str())) {
        unsigned long root = 0;
        int px = 0, py = 0;
        unsigned border = 0, depth = 0;
        getGeometry(d, xWindow(), &root, &px, &py, &server.first, &server.second, &border, &depth);
        x.closeDisplay(d);
      }
    }
    std::pair<int, int> drawn{0, 0};
    SDL_GetWindowSize(SDL_GetWindowFromID(w.windowId()), &drawn.first, &drawn.second);
    return {server, drawn};
  }

  // Pumps the window's events until `done` holds; false when the window hung.
  bool pumpUntil(KeyBuffer& keys, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      window_->pumpEvents(keys, 50);
    }
    return true;
  }

  // Runs xdotool command lines against the window in the background (the first one
  // after focusing it) while pumping its events, until `count` keys have come.
  KeyBuffer typeAndCollect(const std::vector<std::string>& commands, std::size_t count) {
    std::thread typist([&] {
      std::string focus = "windowfocus --sync " + std::to_string(xWindow()) + " ";
      for (const auto& c : commands) {
        EXPECT_TRUE(test::xdotool(xvfb_.display(), focus + c)) << c;
        focus.clear();
      }
    });
    KeyBuffer keys;
    EXPECT_TRUE(pumpUntil(keys, [&] { return keys.size() >= count; }))
        << "only " << keys.size() << " of " << count << " keys came";
    typist.join();
    window_->pumpEvents(keys, 100);  // anything beyond the expected keys
    return keys;
  }

  // Runs `wait` (a pumpEvents that only a quit request should end) with a watchdog that
  // asks the window to quit itself when the wait hangs; false when it had to.
  bool endsByItself(const std::function<void()>& wait) {
    std::mutex m;
    std::condition_variable cv;
    bool ended = false, rescued = false;
    std::thread watchdog([&] {
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, kHangLimit, [&] { return ended; })) {
        rescued = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    });
    wait();
    {
      std::lock_guard lock(m);
      ended = true;
    }
    cv.notify_one();
    watchdog.join();
    return !rescued;
  }

  void paint(int page, int colour) {
    std::fill(model_.pageData(page), model_.pageData(page) + kPagePixels, colour);
    model_.markDrawn();
  }

  test::XvfbServer xvfb_;
  fs::path dir_;
  ScreenModel model_;
  std::unique_ptr<SdlWindow> window_;
  int quits_ = 0;
  unsigned long xWindow_ = 0;
};

std::string printable(const KeyBuffer& keys) {
  std::string out;
  for (const auto& k : keys) {
    out += '[';
    for (unsigned char c : k) {
      if (c >= 32 && c < 127) {
        out += static_cast<char>(c);
      } else {
        out += '\\';
        out += std::to_string(c);
      }
    }
    out += ']';
  }
  return out;
}

TEST_F(WindowOnXvfb, TypedKeysArriveAsPcKeyStrings) {
  // é and € have no key on the server's keyboard until they are given one.
  ASSERT_TRUE(test::bindKeysyms(xvfb_.display(), {0xE9, 0x20AC}));  // eacute, EuroSign
  open();
  const KeyBuffer expected = {"a",     "B",     "\r",    "\x1b",  "\b", ext(75), ext(77),
                              ext(72), ext(80), ext(71), ext(79), "\t", "\x03",  ext(71),
                              ext(59), "A",     "z",     "\x82",  "x"};
  const KeyBuffer keys = typeAndCollect(
      {"type aB",
       "key Return Escape BackSpace Left Right Up Down Home End Tab ctrl+c KP_Home F1 "
       "Caps_Lock a Caps_Lock z eacute EuroSign x"},
      expected.size());
  EXPECT_EQ(printable(keys), printable(expected));
}

TEST_F(WindowOnXvfb, HeldKeyRepeatsLikeAPcKey) {
  open();
  // Key down, held until the server's repeat (after 660 ms, then 25 a second) has
  // given two keys more, key up.
  ASSERT_TRUE(test::xdotool(xvfb_.display(),
                            "windowfocus --sync " + std::to_string(xWindow()) + " keydown Right"));
  KeyBuffer keys;
  const bool repeated = pumpUntil(keys, [&] { return keys.size() >= 3; });
  ASSERT_TRUE(test::xdotool(xvfb_.display(), "keyup Right"));
  window_->pumpEvents(keys, 100);
  ASSERT_TRUE(repeated) << printable(keys);
  for (const auto& k : keys) EXPECT_EQ(k, ext(77));
}

TEST_F(WindowOnXvfb, F12WritesTheShownPageAndAltEnterTogglesFullScreen) {
  SdlWindow& w = open();
  paint(1, 9);
  model_.plot(3, 4, 14);
  model_.setPages(0, 1);
  w.present(model_);
  EXPECT_FALSE(w.fullScreen());
  const KeyBuffer keys = typeAndCollect({"key F12 alt+Return q"}, 1);
  EXPECT_EQ(printable(keys), "[q]");
  EXPECT_TRUE(w.fullScreen());
  // No window manager runs here: the window covers the display itself, so that SDL
  // draws for the size the window has.
  KeyBuffer none;
  const auto covering = [&] {
    const auto [server, drawn] = sizes(w);
    return server == std::pair<unsigned, unsigned>{1280, 1024} &&
           drawn == std::pair<int, int>{1280, 1024};
  };
  EXPECT_TRUE(pumpUntil(none, covering)) << sizes(w).first.second << " " << sizes(w).second.second;

  // The screenshot is the shown page (1), in the same form as a script's shot.
  const fs::path expectedShot = dir_ / "expected.png";
  std::string why;
  ASSERT_TRUE(
      writeIndexedPng(expectedShot.string(), model_.pageData(1), kScreenWidth, kScreenHeight, why));
  ASSERT_TRUE(fs::exists(dir_ / "FENK0000.PNG"));
  EXPECT_EQ(test::slurp(dir_ / "FENK0000.PNG"), test::slurp(expectedShot));

  // The q behind it shows that Alt+Enter has been handled.
  EXPECT_EQ(printable(typeAndCollect({"key alt+Return q"}, 1)), "[q]");
  EXPECT_FALSE(w.fullScreen());
  EXPECT_TRUE(pumpUntil(none, [&] {
    const auto [server, drawn] = sizes(w);
    return server.first == static_cast<unsigned>(drawn.first) &&
           server.second == static_cast<unsigned>(drawn.second) && drawn.second < 1024;
  }));
}

TEST_F(WindowOnXvfb, PresentsOnlyChangesAndAPageFlipShowsTheOtherPageWhole) {
  Settings s;
  s.scale = 1;
  SdlWindow& w = open(s);
  KeyBuffer keys;
  w.pumpEvents(keys, 100);  // the window's first exposure
  const auto colourOf = [](int c) { return kEgaPalette[static_cast<std::size_t>(c)]; };

  paint(0, 4);
  paint(1, 2);  // the hidden page
  model_.setPages(1, 0);
  model_.setPages(0, 0);
  w.pumpEvents(keys, 50);
  w.present(model_);
  EXPECT_EQ(w.windowPixel(0, 0), colourOf(4));
  const auto frames = w.framesPresented();
  for (int i = 0; i < 50; ++i) w.present(model_);
  EXPECT_EQ(w.framesPresented(), frames) << "presented without a change";

  // The flip shows page 1 whole, every corner of it.
  model_.setPages(0, 1);
  w.pumpEvents(keys, 50);
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 349}, {639, 349}, {320, 175}})
    EXPECT_EQ(w.windowPixel(x, y), colourOf(2)) << x << "," << y;
  EXPECT_EQ(w.framesPresented(), frames + 1);
}

// The window's picture as the X server shows it, one 0xRRGGBB per pixel, read with
// XGetImage; empty when it cannot be read.
std::vector<std::uint32_t> serverPicture(const std::string& display, unsigned long window, int w,
                                         int h) {
  // The start of the X library's XImage (its client ABI), up to the routine that frees it.
  struct XImagePrefix {
    int width, height, xoffset, format;
    char* data;
    int byteOrder, bitmapUnit, bitmapBitOrder, bitmapPad, depth, bytesPerLine, bitsPerPixel;
    unsigned long redMask, greenMask, blueMask;
    char* obdata;
    void* createImage;
    int (*destroyImage)(XImagePrefix*);
  };
  test::XLib x;
  if (!x.load()) return {};
  using GetImage =
      XImagePrefix* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
  const auto getImage = reinterpret_cast<GetImage>(dlsym(RTLD_DEFAULT, "XGetImage"));
  void* d = x.openDisplay(display.c_str());
  if (!getImage || !d) return {};
  constexpr int kZPixmap = 2;
  XImagePrefix* image =
      getImage(d, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), ~0UL, kZPixmap);
  std::vector<std::uint32_t> out;
  if (image && image->bitsPerPixel == 32) {
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
      for (int px = 0; px < w; ++px) {
        std::uint32_t v;
        std::memcpy(&v, image->data + y * image->bytesPerLine + px * 4, 4);
        out[static_cast<std::size_t>(y * w + px)] = v & 0xFFFFFF;
      }
  }
  if (image) image->destroyImage(image);
  x.closeDisplay(d);
  return out;
}

TEST_F(WindowOnXvfb, EveryFrameShowsTheWholeShownPageWhateverRowsChanged) {
  // Frames that change a band of rows, rows far apart, single pixels, nothing but the
  // page shown, and a page changed while hidden; after each, the X server's picture is
  // the one a whole redraw of the shown page gives. At scale 1 and stretched to 4:3,
  // where page rows take one or two window rows unevenly.
  std::array<std::uint32_t, 16> rgb{};
  std::copy(kEgaPalette.begin(), kEgaPalette.end(), rgb.begin());
  for (const Aspect aspect : {Aspect::SquarePixels, Aspect::FourByThree}) {
    SCOPED_TRACE(aspect == Aspect::FourByThree ? "aspect 4:3" : "square pixels");
    Settings settings;
    settings.scale = 1;
    settings.aspect = aspect;
    SdlWindow& w = open(settings);
    KeyBuffer keys;
    w.pumpEvents(keys, 100);
    const PictureRect rect = w.pictureRectNow();
    const int width = rect.w, height = rect.h;

    std::uint32_t seed = 7;
    const auto noise = [&](int page, int y0, int y1) {
      for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
          seed = seed * 1103515245u + 12345u;
          model_.pageData(page)[y * kScreenWidth + x] = static_cast<std::uint8_t>(seed >> 28);
        }
    };
    const auto frame = [&](const char* what) {
      SCOPED_TRACE(what);
      model_.markDrawn();
      const auto before = w.framesPresented();
      for (int i = 0; i < 100 && w.framesPresented() == before; ++i) {
        w.present(model_);
        w.pumpEvents(keys, 5);
      }
      ASSERT_GT(w.framesPresented(), before);
      std::vector<std::uint32_t> expected(static_cast<std::size_t>(width * height));
      drawPicture(model_.pageData(model_.shownPage()), rgb, expected.data(), width, width, height,
                  rect, 0);
      const auto shown = serverPicture(xvfb_.display(), xWindow(), width, height);
      ASSERT_EQ(shown.size(), expected.size()) << "the X server's picture could not be read";
      std::size_t differ = 0, first = 0;
      for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != expected[i] && differ++ == 0) first = i;
      EXPECT_EQ(differ, 0u) << "first at window (" << first % static_cast<std::size_t>(width)
                            << ", " << first / static_cast<std::size_t>(width) << ")";
    };

    noise(0, 0, 349);
    noise(1, 0, 349);
    model_.setPages(0, 0);
    frame("both pages new");
    noise(0, 100, 101);
    frame("a band of two rows");
    model_.pageData(0)[0] ^= 1;
    model_.pageData(0)[kPagePixels - 1] ^= 1;
    frame("the first and the last pixel");
    noise(0, 5, 5);
    noise(0, 14, 14);
    noise(0, 300, 300);
    frame("rows 5 and 14 together, row 300 apart");
    model_.setPages(0, 1);
    frame("the other page shown");
    noise(0, 200, 210);
    model_.setPages(0, 0);
    frame("the page changed while hidden shown again");
    window_.reset();
    xWindow_ = 0;
  }
}

TEST_F(WindowOnXvfb, ChangesFasterThanTheRefreshAreHeldBackThenShownByTheWait) {
  SdlWindow& w = open();
  KeyBuffer keys;
  w.pumpEvents(keys, 100);
  paint(0, 1);
  w.present(model_);
  const auto frames = w.framesPresented();
  // A burst of drawing: frames are at least one refresh interval apart (on the clock
  // the window itself reads), so the burst shows at most one frame more than there are
  // whole intervals in its time: one frame when it falls within one refresh, as it
  // does on an idle machine. The last drawing then reaches the window by the wait, in
  // one frame.
  const Uint64 start = SDL_GetTicks64();
  for (int c = 2; c <= 6; ++c) {
    paint(0, c);
    w.present(model_);
  }
  const Uint64 burst_ms = SDL_GetTicks64() - start;
  const auto afterBurst = w.framesPresented();
  EXPECT_LE(afterBurst - frames, 1 + burst_ms / w.frameInterval_ms()) << burst_ms << " ms";
  w.pumpEvents(keys, 100);
  EXPECT_EQ(w.windowPixel(10, 10), kEgaPalette[6]);
  EXPECT_LE(w.framesPresented(), afterBurst + 1);
}

TEST_F(WindowOnXvfb, ScaleAspectAndLetterbox) {
  {
    SdlWindow& w = open();  // 1280 × 1024 desktop: scale 2
    EXPECT_EQ(w.openingScale(), 2);
    EXPECT_EQ(w.pictureRectNow(), (PictureRect{0, 0, 1280, 700}));
  }
  window_.reset();
  {
    Settings s;
    s.scale = 1;
    s.aspect = Aspect::FourByThree;
    SdlWindow& w = open(s);
    EXPECT_EQ(w.pictureRectNow(), (PictureRect{0, 0, 640, 480}));
    // A larger window: the picture stays at a whole scale, centred, black around.
    SDL_SetWindowSize(SDL_GetWindowFromID(w.windowId()), 800, 600);
    KeyBuffer keys;
    paint(0, 15);
    pumpUntil(keys, [&] { return w.pictureRectNow() == PictureRect{80, 60, 640, 480}; });
    EXPECT_EQ(w.pictureRectNow(), (PictureRect{80, 60, 640, 480}));
    w.present(model_);
    pumpUntil(keys, [&] { return w.windowPixel(80, 60) == 0xFFFFFFu; });
    EXPECT_EQ(w.windowPixel(79, 300), 0u);
    EXPECT_EQ(w.windowPixel(80, 60), 0xFFFFFFu);
    EXPECT_EQ(w.windowPixel(719, 539), 0xFFFFFFu);
    EXPECT_EQ(w.windowPixel(400, 540), 0u);
  }
}

TEST_F(WindowOnXvfb, WindowCarriesFenksIcon) {
  open();
  const std::vector<unsigned long> icon = test::windowIconProperty(xvfb_.display(), xWindow());
  const auto size = static_cast<unsigned long>(kWindowIconSize);
  ASSERT_EQ(icon.size(), 2 + size * size);
  EXPECT_EQ(icon[0], size);
  EXPECT_EQ(icon[1], size);
  // A pixel in the middle of the screen and a corner outside the case, as 0xAARRGGBB.
  for (unsigned long at : {size * size / 2 + size / 2, 0ul}) {
    SCOPED_TRACE(at);
    const std::uint8_t* p = kWindowIconRgba + at * 4;
    const unsigned long argb = static_cast<unsigned long>(p[3]) << 24 |
                               static_cast<unsigned long>(p[0]) << 16 |
                               static_cast<unsigned long>(p[1]) << 8 | p[2];
    EXPECT_EQ(icon[2 + at] & 0xFFFFFFFFul, argb);
  }
}

TEST(WindowSize, DefaultScaleIsTheLargestThatFitsAndALargerOneIsKeptWithAWarning) {
  // A desktop of 1280 × 1000: 1280 × 960 (4:3 at scale 2) fits with a title bar above.
  test::XvfbServer xvfb;
  if (!xvfb.start(1280, 1000)) GTEST_SKIP() << xvfb.why();
  test::useDisplay(xvfb.display());
  constexpr Aspect k4to3 = Aspect::FourByThree, kSquare = Aspect::SquarePixels;
  struct Case {
    Aspect aspect;
    int scale;
    int opened;
    bool warned;
  };
  const Case cases[] = {
      {k4to3, 0, 2, false}, {kSquare, 0, 2, false}, {k4to3, 2, 2, false},
      {k4to3, 3, 3, true},  {kSquare, 3, 3, true},  {kSquare, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.aspect == k4to3 ? "4:3" : "square") + " scale " +
                 std::to_string(c.scale));
    Settings s;
    s.aspect = c.aspect;
    s.scale = c.scale;
    SdlWindow w(s);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(w.openGraphics());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.openingScale(), c.opened);
    const int h = (c.aspect == k4to3 ? 480 : 350) * c.opened;
    EXPECT_EQ(w.pictureRectNow(), (PictureRect{0, 0, 640 * c.opened, h}));
    if (c.warned) {
      EXPECT_EQ(err.rfind("fenk: the window at FENK_SCALE=" + std::to_string(c.scale), 0), 0u)
          << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST_F(WindowOnXvfb, ClosingTheWindowAndSignalsAskToQuitAndEndTheWait) {
  open();
  QuitSignals signals(nullptr);
  ASSERT_TRUE(signals.active());
  window_->watchQuitSignals(signals.wakeFd());
  KeyBuffer keys;
  window_->pumpEvents(keys, 100);
  ASSERT_TRUE(test::closeWindow(xvfb_.display(), xWindow()));
  window_->pumpEvents(keys, static_cast<int>(kHangLimit.count() * 1000));  // ends at the close
  EXPECT_EQ(quits_, 1);

  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const int before = quits_;
    // Sent a while after the wait has begun, mostly; sent before it, it must end the
    // wait just the same.
    std::thread sender([sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kill(getpid(), sig);
    });
    // No limit: only the signal can end the wait.
    EXPECT_TRUE(endsByItself([&] { window_->pumpEvents(keys, -1); })) << "the signal was not seen";
    sender.join();
    EXPECT_EQ(quits_, before + 1);
  }
  EXPECT_TRUE(keys.empty());
}

TEST_F(WindowOnXvfb, AWindowWaitingForKeysStopsTheAudioOnceABeepHasEnded) {
  const fs::path raw = dir_ / "beep.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  open();
  const unsigned long x = xWindow();
  auto sound = makeSdlSound();
  sound->beep();
  std::atomic<bool> stopped{false};
  std::thread watcher([&] {
    for (int i = 0; i < 300 && SDL_WasInit(SDL_INIT_AUDIO) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stopped = SDL_WasInit(SDL_INIT_AUDIO) == 0;
    test::closeWindow(xvfb_.display(), x);  // ends the wait below
  });
  KeyBuffer keys;
  window_->pumpEvents(keys, -1);  // no limit: only the close ends it
  watcher.join();
  EXPECT_TRUE(stopped) << "the audio subsystem ran on while the window waited";
}

TEST(WindowNoDisplay, OpenFailsWithoutADisplay) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  auto w = makeSdlVideo(Settings{});
  EXPECT_FALSE(w->openGraphics());
  w->closeGraphics();
}

// ---- the speaker ------------------------------------------------------------------

// Counts sign changes of 16-bit samples and the span from the first sound to the last.
struct Wave {
  int changes = 0;
  std::size_t first = 0, last = 0;
};
Wave analyse(const std::string& raw) {
  Wave w;
  int prev = 0;
  bool any = false;
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(raw[i]) |
                                             static_cast<unsigned char>(raw[i + 1]) << 8);
    if (v == 0) continue;
    const int sign = v > 0 ? 1 : -1;
    if (!any) w.first = i / 2;
    any = true;
    w.last = i / 2;
    if (prev != 0 && sign != prev) ++w.changes;
    prev = sign;
  }
  return w;
}

int audioThreads() {
  int n = 0;
  for (const auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream f(t.path() / "comm");
    std::string name;
    std::getline(f, name);
    if (name.rfind("SDLAudio", 0) == 0) ++n;
  }
  return n;
}

// Reads `fd` (a named pipe) until its writer closes it; false when it stays open
// for the hang limit.
bool readUntilClosed(int fd, std::string& data) {
  const auto end = std::chrono::steady_clock::now() + kHangLimit;
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return n == 0;
    data.append(buf, static_cast<std::size_t>(n));
  }
}

// The disk driver writes the sound into a named pipe, whose opening for writing waits
// until a reader opens it. beep() must return while nothing reads it, before the
// device can even have opened; then the whole sound comes through the pipe, and the
// pipe's end shows that the device closed once the sound was over.
TEST(WindowSound, BeepIsAQuarterSecondSquareWaveAt800HzAndNeverBlocks) {
  const fs::path dir = test::freshFolder("fenk-beep");
  const fs::path fifo = dir / "beep.raw";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
  std::string data;
  {
    auto sound = makeSdlSound();
    std::promise<void> beeped;
    std::thread caller([&] {
      sound->beep();
      beeped.set_value();
    });
    const bool returned = beeped.get_future().wait_for(kHangLimit) == std::future_status::ready;
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const bool closed = readUntilClosed(fd, data);
    close(fd);
    caller.join();
    EXPECT_TRUE(returned) << "beep() waited for the audio device";
    EXPECT_TRUE(closed) << "the audio device stayed open after the sound";
    // Once the sound has ended the device is closed: no thread left feeding silence.
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (audioThreads() > 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(audioThreads(), 0);
  }
  fs::remove_all(dir);
  const Wave w = analyse(data);
  // 800 Hz for 0.25 s at 44100 samples a second: 200 periods, 11025 samples.
  EXPECT_NEAR(w.changes, 399, 3);
  EXPECT_NEAR(static_cast<double>(w.last - w.first + 1), 11025.0, 60.0);
}

TEST(WindowSound, TheAudioSubsystemStopsOnTheMainThreadOnceTheSoundHasEnded) {
  const fs::path raw =
      fs::temp_directory_path() / ("fenk-beep-main-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    auto sound = makeSdlSound();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    sound->beep();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "started by the caller, on the main thread";
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(audioThreads(), 0) << "the device is closed once the sound has ended";
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the worker left the subsystem alone";
    runMainThreadCalls();  // what the window does whenever it collects its events
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
  fs::remove(raw);
}

TEST(WindowSound, NoAudioDeviceMeansSilence) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto sound = makeSdlSound();
  sound->beep();
  sound->tone(1000, 27);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  sound->beep();  // after the failure: still no error, no wait
  EXPECT_EQ(audioThreads(), 0);
}

}  // namespace
}  // namespace fenk::platform
