// SPDX-License-Identifier: GPL-3.0-or-later
// A private Wayland compositor for the window tests: Debian's weston on its headless
// backend (no screen, pixels kept in memory) with a seat from our module
// tests/support/weston_test_seat.c, in a runtime folder of its own, so that runs never
// collide, started through program_run as every child of the tests. Keys typed with
// typeKeys reach the window with the keyboard focus as from a real keyboard.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"

namespace fenk::test {

class WestonServer {
 public:
  WestonServer() = default;
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;
  ~WestonServer() { stop(); }

  // Starts weston with one output of w × h; false with why() filled in when it cannot
  // (weston or the seat module missing, or weston not coming up).
  bool start(int w = 1280, int h = 1024) {
    namespace fs = std::filesystem;
    if (std::string(FENK_WESTON_SEAT).empty())
      return fail("the seat module for weston was not built (install libweston-10-dev)");
    if (std::system("command -v weston >/dev/null 2>&1") != 0)
      return fail(
          "weston is not installed (Debian package weston): the Wayland window is not tested");
    static int counter = 0;
    socket_ = "fenk-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    runtime_ = fs::temp_directory_path() / ("fenk-weston-" + socket_);
    fs::remove_all(runtime_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    keys_ = (runtime_ / "keys").string();
    if (mkfifo(keys_.c_str(), 0600) != 0) return fail("cannot make the key FIFO");
    Launch launch;
    launch.program = "weston";
    launch.args = {"--backend=headless-backend.so",
                   "--use-pixman",
                   "--width=" + std::to_string(w),
                   "--height=" + std::to_string(h),
                   "--idle-time=0",
                   "--no-config",
                   "--socket=" + socket_,
                   std::string("--modules=") + FENK_WESTON_SEAT,
                   "--log=" + (runtime_ / "weston.log").string()};
    launch.env =
        environmentWith({"XDG_RUNTIME_DIR=" + runtime_.string(), "FENK_WESTON_KEYS=" + keys_},
                        {"WAYLAND_DISPLAY", "DISPLAY"});
    launch.outFile = launch.errFile = "/dev/null";
    server_ = std::make_unique<RunningProgram>(launch);
    if (!server_->started()) return fail("cannot start weston");
    // Up once its socket is there.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(runtime_ / socket_)) {
      if (server_->ended()) {
        server_.reset();
        return fail("weston ended at start (its log: " + (runtime_ / "weston.log").string() + ")");
      }
      if (std::chrono::steady_clock::now() > end) {
        stop();
        return fail("weston did not come up within 10 seconds");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  void stop() {
    if (server_) {
      server_->signal(SIGTERM);
      server_->finish(10);
      server_.reset();
    }
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
  }

  // The environment settings that put a client on this compositor.
  std::vector<std::string> clientEnvironment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=" + socket_};
  }
  // Presses and releases the keys, given as Linux input key codes (KEY_Q is 16).
  bool typeKeys(const std::string& codes) const {
    const int fd = open(keys_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = write(fd, codes.data(), codes.size()) == static_cast<ssize_t>(codes.size());
    close(fd);
    return ok;
  }
  const std::string& why() const { return why_; }

 private:
  bool fail(std::string why) {
    why_ = std::move(why);
    return false;
  }
  std::unique_ptr<RunningProgram> server_;
  std::string socket_;
  std::filesystem::path runtime_;
  std::string keys_;
  std::string why_;
};

}  // namespace fenk::test
