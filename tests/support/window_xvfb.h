// SPDX-License-Identifier: GPL-3.0-or-later
// A private X server for the window tests and the window benchmark: starts Xvfb (through
// program_run, as every child of the tests) on a display number that the server picks
// itself (-displayfd), so runs never collide, and stops it again. Also a few X client actions that
// xdotool lacks, reached through the X library that SDL has already loaded, so that nothing extra
// is linked.
#pragma once

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/program_run.h"
#include "support/test_files.h"

namespace fenk::test {

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { stop(); }

  // Starts the server with one screen of w × h at 24 bits; false with why() filled in
  // when it cannot start. The server writes its display number on its standard output
  // (-displayfd 1), which is caught in a file of its own.
  bool start(int w = 1280, int h = 1024) {
    static int counter = 0;
    numberFile_ = std::filesystem::temp_directory_path() /
                  ("fenk-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    Launch launch;
    launch.program = "Xvfb";
    launch.args = {
        "-displayfd", "1",   "-screen", "0", std::to_string(w) + "x" + std::to_string(h) + "x24",
        "-nolisten",  "tcp", "-noreset"};
    launch.env = environmentWith({}, {});
    launch.outFile = numberFile_;
    launch.errFile = "/dev/null";
    server_ = std::make_unique<RunningProgram>(launch);
    if (!server_->started()) return fail("cannot start Xvfb");
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((number = slurp(numberFile_)).find('\n') == std::string::npos && !server_->ended() &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (number.find('\n') == std::string::npos) {
      stop();
      return fail("Xvfb could not start (is the xvfb package installed?)");
    }
    display_ = ':';
    display_.append(number, 0, number.find('\n'));
    return true;
  }

  void stop() {
    if (server_) {
      server_->signal(SIGTERM);
      server_->finish(10);
      server_.reset();
    }
    if (!numberFile_.empty()) {
      std::error_code ec;
      std::filesystem::remove(numberFile_, ec);
      numberFile_.clear();
    }
  }

  const std::string& display() const { return display_; }
  const std::string& why() const { return why_; }
  pid_t pid() const { return server_ ? server_->pid() : -1; }

 private:
  bool fail(std::string why) {
    why_ = std::move(why);
    return false;
  }
  std::unique_ptr<RunningProgram> server_;
  std::filesystem::path numberFile_;
  std::string display_;
  std::string why_;
};

// Points this process's SDL at the display: X11, no Wayland, no sound.
inline void useDisplay(const std::string& display) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
}

// Runs an xdotool command line on the display; true when it succeeded.
inline bool xdotool(const std::string& display, const std::string& args) {
  const std::string cmd = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The few X library calls the tests and the benchmark make, looked up at run time.
// The X headers are left out on purpose: their short macro names (None, Bool, Status)
// break other headers. The event layouts below are the X protocol's client ABI.
struct XLib {
  using Display = void;
  using Window = unsigned long;
  using Atom = unsigned long;
  struct ClientMessage {
    int type;
    unsigned long serial;
    int sendEvent;
    Display* display;
    Window window;
    Atom messageType;
    int format;
    long data[5];
  };
  struct MapNotify {
    int type;
    unsigned long serial;
    int sendEvent;
    Display* display;
    Window event;
    Window window;
    int overrideRedirect;
  };
  union Event {
    int type;
    ClientMessage client;
    MapNotify map;
    long pad[24];
  };
  static constexpr int kClientMessage = 33;
  static constexpr int kMapNotify = 19;
  static constexpr long kSubstructureNotifyMask = 1L << 19;

  Display* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  Atom (*internAtom)(Display*, const char*, int) = nullptr;
  int (*sendEvent)(Display*, Window, int, long, Event*) = nullptr;
  int (*sync)(Display*, int) = nullptr;
  int (*selectInput)(Display*, Window, long) = nullptr;
  int (*nextEvent)(Display*, Event*) = nullptr;
  int (*pending)(Display*) = nullptr;
  int (*connectionNumber)(Display*) = nullptr;
  Window (*defaultRootWindow)(Display*) = nullptr;
  unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
  int (*displayKeycodes)(Display*, int*, int*) = nullptr;
  unsigned long* (*getKeyboardMapping)(Display*, unsigned char, int, int*) = nullptr;
  int (*changeKeyboardMapping)(Display*, int, int, unsigned long*, int) = nullptr;
  int (*fakeKeyEvent)(Display*, unsigned int, int, unsigned long) = nullptr;  // XTest
  int (*getWindowProperty)(Display*, Window, Atom, long, long, int, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*free)(void*) = nullptr;

  bool load() {
    void* x = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x) return false;
    auto get = [x](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(x, name));
      return fn != nullptr;
    };
    bool ok =
        get(openDisplay, "XOpenDisplay") && get(closeDisplay, "XCloseDisplay") &&
        get(internAtom, "XInternAtom") && get(sendEvent, "XSendEvent") && get(sync, "XSync") &&
        get(selectInput, "XSelectInput") && get(nextEvent, "XNextEvent") &&
        get(pending, "XPending") && get(connectionNumber, "XConnectionNumber") &&
        get(defaultRootWindow, "XDefaultRootWindow") && get(keysymToKeycode, "XKeysymToKeycode") &&
        get(displayKeycodes, "XDisplayKeycodes") &&
        get(getKeyboardMapping, "XGetKeyboardMapping") &&
        get(changeKeyboardMapping, "XChangeKeyboardMapping") &&
        get(getWindowProperty, "XGetWindowProperty") && get(free, "XFree");
    if (void* t = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL))
      fakeKeyEvent = reinterpret_cast<decltype(fakeKeyEvent)>(dlsym(t, "XTestFakeKeyEvent"));
    return ok;
  }
};

// The X window id of the first window titled exactly `title`, or 0.
inline unsigned long findWindow(const std::string& display, const std::string& title) {
  const std::string cmd =
      "DISPLAY=" + display + " xdotool search --sync --name '^" + title + "$' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  unsigned long id = 0;
  if (std::fscanf(p, "%lu", &id) != 1) id = 0;
  pclose(p);
  return id;
}

// Gives each keysym a key of its own on the server's keyboard, one that had none.
// xdotool types a keysym that no key has by binding it to a spare key just for the
// key press and undoing that at once; a busy client can read the keyboard map only
// after the undo and then sees no character. Bound beforehand, nothing is undone.
inline bool bindKeysyms(const std::string& display, std::initializer_list<unsigned long> keysyms) {
  XLib x;
  if (!x.load()) return false;
  XLib::Display* d = x.openDisplay(display.c_str());
  if (!d) return false;
  int minCode = 0, maxCode = 0;
  x.displayKeycodes(d, &minCode, &maxCode);
  int perCode = 0;
  unsigned long* map =
      x.getKeyboardMapping(d, static_cast<unsigned char>(minCode), maxCode - minCode + 1, &perCode);
  auto next = keysyms.begin();
  for (int code = maxCode; map && next != keysyms.end() && code >= minCode; --code) {
    const unsigned long* syms = map + static_cast<std::ptrdiff_t>((code - minCode) * perCode);
    bool spare = true;
    for (int i = 0; i < perCode; ++i) spare = spare && syms[i] == 0;
    if (!spare) continue;
    unsigned long both[2] = {*next, *next};  // without and with Shift
    x.changeKeyboardMapping(d, code, 2, both, 1);
    ++next;
  }
  if (map) x.free(map);
  x.sync(d, 0);
  x.closeDisplay(d);
  return map && next == keysyms.end();
}

// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
inline bool closeWindow(const std::string& display, unsigned long window) {
  XLib x;
  if (!x.load()) return false;
  XLib::Display* d = x.openDisplay(display.c_str());
  if (!d) return false;
  XLib::Event ev{};
  ev.client.type = XLib::kClientMessage;
  ev.client.window = window;
  ev.client.messageType = x.internAtom(d, "WM_PROTOCOLS", 0);
  ev.client.format = 32;
  ev.client.data[0] = static_cast<long>(x.internAtom(d, "WM_DELETE_WINDOW", 0));
  ev.client.data[1] = 0;  // CurrentTime
  const bool sent = x.sendEvent(d, window, 0, 0, &ev) != 0;
  x.sync(d, 0);
  x.closeDisplay(d);
  return sent;
}

// The window's _NET_WM_ICON property (width, height, then one 0xAARRGGBB per pixel),
// empty when it has none.
inline std::vector<unsigned long> windowIconProperty(const std::string& display,
                                                     unsigned long window) {
  std::vector<unsigned long> values;
  XLib x;
  if (!x.load()) return values;
  XLib::Display* d = x.openDisplay(display.c_str());
  if (!d) return values;
  XLib::Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const XLib::Atom icon = x.internAtom(d, "_NET_WM_ICON", 0);
  if (x.getWindowProperty(d, window, icon, 0, 1L << 20, 0, 0 /* AnyPropertyType */, &type, &format,
                          &count, &after, &data) == 0 &&
      data && format == 32) {
    // Format 32 comes back as one long per value.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) x.free(data);
  x.closeDisplay(d);
  return values;
}

}  // namespace fenk::test
