// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's timing rules, run against a clock that only moves when the keyboard
// waits: scripted keys at blocking waits, held keys at polls once due, shots, the waits
// a key cuts short, running out of keys, and the quit request.
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/screen/screen_model.h"

namespace fenk::platform {
namespace {

class ManualTime final : public TimeSource {
 public:
  LocalTime now() const override { return {}; }
  std::int64_t monotonic_ms() const override { return t; }
  std::int64_t t = 0;
};

// A backend whose waits move the manual clock instead of sleeping. With a keyboard it
// behaves like the window: a wait ends early at the next real key press.
class ManualVideo final : public VideoBackend {
 public:
  explicit ManualVideo(ManualTime& time, bool keyboard) : time_(time), keyboard_(keyboard) {}
  bool openGraphics() override { return true; }
  void closeGraphics() override {}
  void present(const ScreenModel&) override { ++presents; }
  void pumpEvents(KeyBuffer& keys, int timeout_ms) override {
    deliver(keys);
    if (!keys.empty() || timeout_ms == 0) return;
    std::int64_t until = timeout_ms < 0 ? INT64_MAX : time_.t + timeout_ms;
    if (!presses.empty()) until = std::min(until, presses.begin()->first);
    if (until == INT64_MAX) throw std::logic_error("wait without limit and no key to come");
    time_.t = std::max(time_.t, until);
    deliver(keys);
  }
  bool hasKeyboard() const override { return keyboard_; }

  std::multimap<std::int64_t, std::string> presses;  // real key presses by time
  int presents = 0;

 private:
  void deliver(KeyBuffer& keys) {
    while (!presses.empty() && presses.begin()->first <= time_.t) {
      keys.push_back(presses.begin()->second);
      presses.erase(presses.begin());
    }
  }
  ManualTime& time_;
  bool keyboard_;
};

struct Rig {
  explicit Rig(std::string_view script, bool window = false)
      : video(time, window), clock(time), keys(video, clock, model) {
    if (!script.empty()) {
      KeyScriptParse p = parseKeyScript(script);
      EXPECT_EQ(p.error, "");
      keys.setScript(std::move(p.steps));
    }
    keys.setShotWriter([this](const std::string& file, int page) {
      log.push_back("shot " + file + " " + std::to_string(page) + " @" + std::to_string(time.t));
    });
    keys.setOnStarved([this](const std::string& why) { starved.push_back(why); });
  }
  // readKey and waitKey, noting in the log what was taken and when.
  std::string read() { return note(keys.readKey()); }
  std::string wait() { return note(keys.waitKey()); }
  std::string note(std::string k) {
    if (!k.empty()) log.push_back("took " + k + " @" + std::to_string(time.t));
    return k;
  }

  ManualTime time;
  ManualVideo video;
  ScreenModel model;
  Clock clock;
  Keyboard keys;
  std::vector<std::string> log;
  std::vector<std::string> starved;
};

using Log = std::vector<std::string>;

TEST(Keyboard, PlainScriptKeysAreTypedOnlyAtBlockingWaits) {
  Rig r("ab");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.read(), "");
    r.time.t += 1000;
  }
  EXPECT_EQ(r.wait(), "a");
  EXPECT_EQ(r.read(), "");
  EXPECT_EQ(r.wait(), "b");
  EXPECT_TRUE(r.starved.empty());
}

TEST(Keyboard, HeldKeyReachesPollsOnceDue) {
  Rig r("<wait 500>x<wait 0>y");
  r.time.t = 499;
  EXPECT_EQ(r.read(), "");
  r.time.t = 500;
  EXPECT_EQ(r.read(), "x");
  EXPECT_EQ(r.read(), "y");  // <wait 0>: in the buffer as soon as x was taken
  EXPECT_EQ(r.read(), "");
}

TEST(Keyboard, HoldCountsFromWhenThePreviousKeyWasTaken) {
  Rig r("<wait 0>a<wait 100>b");
  r.keys.sleepSeconds(1);  // a is typed and ends the wait at once, left in the buffer
  EXPECT_EQ(r.time.t, 0);
  r.time.t = 1000;
  EXPECT_EQ(r.read(), "a");
  r.time.t = 1099;
  EXPECT_EQ(r.read(), "");
  r.time.t = 1100;
  EXPECT_EQ(r.read(), "b");
}

TEST(Keyboard, BlockingWaitForAHeldKeyWaitsUntilItIsDue) {
  Rig r("Q<wait 700>x");
  r.time.t = 50;
  EXPECT_EQ(r.wait(), "Q");
  EXPECT_EQ(r.wait(), "x");
  EXPECT_EQ(r.log, (Log{"took Q @50", "took x @750"}));
}

TEST(Keyboard, ShotsComeAtTheNextBlockingWaitOrWithTheNextHeldKey) {
  Rig r("a<shot 1.png>b<wait 200><shot 2.png>c<page 1 3.png><wait 300><page 0 4.png>d");
  EXPECT_EQ(r.wait(), "a");
  EXPECT_EQ(r.wait(), "b");
  r.time.t = 199;
  EXPECT_EQ(r.read(), "");
  r.time.t = 200;
  EXPECT_EQ(r.read(), "c");
  r.keys.sleepSeconds(1);  // a blocking wait: both page shots now, then d when due
  EXPECT_EQ(r.read(), "d");
  EXPECT_EQ(r.log, (Log{"took a @0", "shot 1.png -1 @0", "took b @0", "shot 2.png -1 @200",
                        "took c @200", "shot 3.png 1 @200", "shot 4.png 0 @200", "took d @500"}));
}

TEST(Keyboard, AShotAfterAHeldKeyWaitsUntilTheProgramHasTakenThatKey) {
  // The held key is typed inside a blocking wait; the shot behind it shows what the
  // program made of the key, so it comes at the next wait, not with the key.
  Rig r("a<wait 300>W<shot 1.png>Q");
  EXPECT_EQ(r.wait(), "a");
  EXPECT_EQ(r.wait(), "W");
  EXPECT_EQ(r.wait(), "Q");
  EXPECT_EQ(r.log, (Log{"took a @0", "took W @300", "shot 1.png -1 @300", "took Q @300"}));
}

TEST(Keyboard, ShotAtTheLastWaitOfTheScriptIsStillTaken) {
  Rig r("Q<shot end.png>");
  EXPECT_EQ(r.wait(), "Q");
  EXPECT_EQ(r.wait(), "\x1b");
  EXPECT_EQ(r.log, (Log{"took Q @0", "shot end.png -1 @0", "took \x1b @0"}));
  EXPECT_EQ(r.starved.size(), 1u);
}

TEST(Keyboard, SleepEndsAtTheTimeOrAtAKeyThatStaysInTheBuffer) {
  struct Case {
    std::int32_t n;
    std::int64_t endsAt_ms;
    bool keyWaiting;
  };
  const Case cases[] = {
      {3, 3000, false},      {0, 20000, true},      {-1, 20000, true},
      {131072, 20000, true}, {131071, 20000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    Rig r("<wait 20000>x");
    r.keys.setTimeout_s(60);
    r.keys.sleepSeconds(c.n);
    EXPECT_EQ(r.time.t, c.endsAt_ms);
    EXPECT_EQ(r.keys.keyWaiting(), c.keyWaiting);
    if (c.keyWaiting) {
      EXPECT_EQ(r.read(), "x");
    }
    EXPECT_TRUE(r.starved.empty());
  }
}

TEST(Keyboard, SleepWithoutTimeLimitIsAWaitForAKeyOnly) {
  const std::pair<std::int32_t, bool> cases[] = {
      {0, true}, {-1, true}, {-2147483647 - 1, true}, {131072, true}, {131071, false}, {1, false}};
  for (const auto& [n, keyOnly] : cases) {
    SCOPED_TRACE(n);
    Rig r("");  // headless, no keys: a wait for a key only cannot end
    r.keys.sleepSeconds(n);
    EXPECT_EQ(r.starved.size(), keyOnly ? 1u : 0u);
    EXPECT_EQ(r.time.t, keyOnly ? 0 : std::int64_t{n} * 1000);
  }
}

TEST(Keyboard, WaitThatAKeyCutsShortEndsAtOnceWhenOneIsWaiting) {
  Rig r("s");
  r.keys.pushKey("k");
  r.keys.sleepSeconds(5);
  EXPECT_TRUE(r.keys.waitForKeyPress(-1));
  EXPECT_EQ(r.time.t, 0);
  EXPECT_EQ(r.read(), "k");
  r.keys.sleepSeconds(5);  // the script's plain key is typed and ends this one
  EXPECT_EQ(r.time.t, 0);
  EXPECT_EQ(r.read(), "s");
}

TEST(Keyboard, PauseIsNoWaitForAKeyButEndsForOne) {
  Rig r("<wait 30>b<shot s.png>c");
  r.keys.pause_us(2500);  // the backend rounds it up to whole milliseconds
  EXPECT_EQ(r.time.t, 3);
  r.keys.pause_us(100000);
  EXPECT_EQ(r.time.t, 30) << "cut short where the held key falls due";
  EXPECT_EQ(r.read(), "b");
  r.video.presses.emplace(40, "k");
  r.keys.pause_us(100000);
  EXPECT_EQ(r.time.t, 40) << "ended by a key from the keyboard";
  r.keys.pause_us(100000);
  EXPECT_EQ(r.time.t, 40) << "at once while a key waits";
  EXPECT_EQ(r.read(), "k");
  r.keys.pause_us(5000);
  EXPECT_EQ(r.read(), "") << "no plain scripted key is typed by a pause";
  EXPECT_EQ(r.log, (Log{"took b @30", "took k @40"})) << "and no shot is taken";
  EXPECT_TRUE(r.starved.empty());
}

TEST(Keyboard, TimedSleepWithoutKeysIsNoStarvation) {
  Rig r("");
  r.keys.sleepSeconds(4);
  EXPECT_EQ(r.time.t, 4000);
  EXPECT_FALSE(r.keys.waitForKeyPress(250));
  EXPECT_EQ(r.time.t, 4250);
  EXPECT_TRUE(r.starved.empty());
}

TEST(Keyboard, HeadlessRunThatCanGetNoMoreKeysIsStarved) {
  struct Case {
    const char* name;
    const char* script;
    std::int64_t starvesAt_ms;
    const char* why;
  };
  const Case cases[] = {
      {"no script", "", 0, "no key script (FENK_KEYS)"},
      {"script used up", "a", 0, "the key script is used up"},
      {"held key later than the timeout", "a<wait 20000>b", 10000, "no key came within 10 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(c.script);
    if (*c.script) {
      EXPECT_EQ(r.wait(), "a");
    }
    EXPECT_EQ(r.wait(), "\x1b");
    EXPECT_EQ(r.time.t, c.starvesAt_ms);
    ASSERT_EQ(r.starved.size(), 1u);
    EXPECT_NE(r.starved[0].find(c.why), std::string::npos) << r.starved[0];
    // After the handler returns, everything answers ESC so the program winds down.
    EXPECT_EQ(r.read(), "\x1b");
    EXPECT_EQ(r.starved.size(), 1u);
  }
}

TEST(Keyboard, HeadlessPollingWithTheScriptUsedUpIsStarvedAfterTheTimeout) {
  Rig r("a");
  r.keys.setTimeout_s(2);
  EXPECT_EQ(r.wait(), "a");
  r.time.t = 1999;
  EXPECT_EQ(r.read(), "");
  EXPECT_TRUE(r.starved.empty());
  r.time.t = 2000;
  EXPECT_EQ(r.read(), "\x1b");
  EXPECT_EQ(r.starved.size(), 1u);
}

TEST(Keyboard, WindowWaitsForRealKeysOnceTheScriptIsUsedUp) {
  Rig r("a", true);
  r.video.presses.emplace(5000, "b");
  r.video.presses.emplace(6000, std::string("\0H", 2));
  EXPECT_EQ(r.wait(), "a");
  EXPECT_EQ(r.wait(), "b");
  EXPECT_EQ(r.time.t, 5000);
  r.time.t = 6000;
  EXPECT_EQ(r.read(), std::string("\0H", 2));
  EXPECT_TRUE(r.starved.empty());
  EXPECT_GT(r.video.presents, 0);
}

TEST(Keyboard, QuitRequestAnswersEveryReadAndWaitWithEsc) {
  Rig r("ab");
  r.keys.pushKey("k");
  r.keys.requestQuit();
  EXPECT_EQ(r.read(), "\x1b");
  EXPECT_EQ(r.wait(), "\x1b");
  EXPECT_TRUE(r.keys.waitForKeyPress(-1));
  r.keys.sleepSeconds(0);
  EXPECT_EQ(r.time.t, 0);
  EXPECT_TRUE(r.starved.empty());
}

TEST(Keyboard, HeadlessPollingThatNeverTakesTheScriptsNextKeyIsStarvedNamingIt) {
  struct Case {
    const char* name;
    const char* script;  // after "a", which a wait takes
    const char* why;
  };
  const Case cases[] = {
      {"a plain key, which polls never see", "a<Esc>Q",
       "the script's next key <Esc> is typed only"},
      {"a key held back longer", "a<wait 5000><Up>", "the script's next key <Up> is held back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(c.script);
    r.keys.setTimeout_s(2);
    EXPECT_EQ(r.wait(), "a");
    r.time.t = 1999;
    EXPECT_EQ(r.read(), "");
    EXPECT_TRUE(r.starved.empty());
    r.time.t = 2000;
    EXPECT_EQ(r.read(), "\x1b");
    ASSERT_EQ(r.starved.size(), 1u);
    EXPECT_NE(r.starved[0].find("no key was taken for 2 s (FENK_KEYS_TIMEOUT)"), std::string::npos)
        << r.starved[0];
    EXPECT_NE(r.starved[0].find(c.why), std::string::npos) << r.starved[0];
  }
  // In the window the user can always press the key.
  Rig window("a<Esc>", true);
  EXPECT_EQ(window.wait(), "a");
  window.time.t = 100000;
  EXPECT_EQ(window.read(), "");
  EXPECT_TRUE(window.starved.empty());
}

}  // namespace
}  // namespace fenk::platform
