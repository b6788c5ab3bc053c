// SPDX-License-Identifier: GPL-3.0-or-later
// The headless video's waits: a wait and a pause last their time, and a quit signal
// (a byte in the watched pipe) ends either at once and is told to the quit handler.
// Each wait runs beside the test, which ends it through the pipe when it does not end
// by itself, so that a wait that never ends fails the test instead of hanging it.
#include "platform/headless/video_headless.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace fenk::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Rig {
  Rig() {
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    video->watchQuitSignals(fds[0]);
    video->setQuitHandler([this] { ++quits; });
  }
  ~Rig() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void signal() { EXPECT_EQ(::write(fds[1], "q", 1), 1); }
  // Runs `wait` beside the test; false when it had not ended after `limit`, in which
  // case a quit signal ends it.
  bool endsWithin(std::chrono::milliseconds limit, const std::function<void()>& wait) {
    auto running = std::async(std::launch::async, wait);
    const bool ended = running.wait_for(limit) == std::future_status::ready;
    if (!ended) signal();
    running.get();
    return ended;
  }

  int fds[2] = {-1, -1};
  std::unique_ptr<VideoBackend> video = makeHeadlessVideo();
  KeyBuffer keys;
  int quits = 0;
};

TEST(HeadlessVideo, WaitsAndPausesLastTheirTime) {
  Rig rig;
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "pause" : "wait");
    const auto start = Clock::now();
    EXPECT_TRUE(rig.endsWithin(10s, [&] {
      if (pause)
        rig.video->pause_us(rig.keys, 30'000);
      else
        rig.video->pumpEvents(rig.keys, 30);
    })) << "it did not end by itself";
    EXPECT_GE(Clock::now() - start, 29ms);  // the wait counts whole milliseconds
  }
  EXPECT_EQ(rig.quits, 0);
}

TEST(HeadlessVideo, AQuitSignalEndsAWaitOrAPauseAtOnceAndIsTold) {
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "pause" : "wait");
    Rig rig;
    rig.signal();
    EXPECT_TRUE(rig.endsWithin(10s, [&] {
      if (pause)
        rig.video->pause_us(rig.keys, 60'000'000);
      else
        rig.video->pumpEvents(rig.keys, 60'000);
    })) << "the quit signal did not end it";
    EXPECT_EQ(rig.quits, 1);
  }
}

}  // namespace
}  // namespace fenk::platform
