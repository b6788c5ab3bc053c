// SPDX-License-Identifier: GPL-3.0-or-later
// A private Wayland compositor for the window tests: Debian's weston on its headless
// backend (no screen, pixels kept in memory) with a seat from our module
// tests/support/weston_test_seat.c, in a runtime folder of its own, so that runs never
// collide. Keys typed with typeKeys reach the window with the keyboard focus as from a
// real keyboard.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
    const std::string size = "--width=" + std::to_string(w);
    const std::string height = "--height=" + std::to_string(h);
    const std::string socketArg = "--socket=" + socket_;
    const std::string modules = std::string("--modules=") + FENK_WESTON_SEAT;
    const std::string log = "--log=" + (runtime_ / "weston.log").string();
    pid_ = fork();
    if (pid_ < 0) return fail("cannot fork for weston");
    if (pid_ == 0) {
      setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
      setenv("FENK_WESTON_KEYS", keys_.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("DISPLAY");
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("weston", "weston", "--backend=headless-backend.so", "--use-pixman", size.c_str(),
             height.c_str(), "--idle-time=0", "--no-config", socketArg.c_str(), modules.c_str(),
             log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Up once its socket is there.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(runtime_ / socket_)) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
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
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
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
  pid_t pid_ = -1;
  std::string socket_;
  std::filesystem::path runtime_;
  std::string keys_;
  std::string why_;
};

}  // namespace fenk::test
