// SPDX-License-Identifier: GPL-3.0-or-later
// Key buffer, the pump points, the blocking waits and the key script's timing.
#include "platform/input/keyboard.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/clock.h"
#include "platform/exit_status.h"
#include "platform/key_codes.h"
#include "platform/screen/screen_model.h"

namespace fenk::platform {

namespace {

// Backend events are collected at most this often by non-blocking reads.
constexpr std::int64_t kPumpInterval_ms = 2;
// In the window, the first slice of a blocking wait is this short, so that a frame
// the backend held back for its refresh rate is shown before the long wait.
constexpr std::int64_t kFirstSlice_ms = 20;
constexpr std::int64_t kNoLimit = INT64_MAX;

std::string secondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

void exitStarved(const std::string& why) {
  std::fflush(stdout);
  std::cout.flush();
  std::cerr << "fenk: " << why << std::endl;
  std::exit(kExitOutOfKeys);
}

}  // namespace

Keyboard::Keyboard(VideoBackend& video, const Clock& clock, const ScreenModel& model)
    : video_(video),
      clock_(clock),
      model_(model),
      lastTaken_ms_(clock.monotonic_ms()),
      onStarved_(exitStarved) {}

std::int64_t Keyboard::now_ms() const {
  return clock_.monotonic_ms();
}

std::int64_t Keyboard::starveAfter_ms() const {
  // Bounded so that no sum with a clock reading can overflow.
  constexpr double kMax_ms = 1e15;
  const double ms = timeout_s_ * 1000.0;
  return static_cast<std::int64_t>(ms > 0 ? (ms < kMax_ms ? ms : kMax_ms) : 0);
}

void Keyboard::setScript(KeyScript script) {
  script_ = std::move(script);
  next_ = 0;
  scripted_ = true;
  lastTaken_ms_ = now_ms();
}

void Keyboard::pollBackend(std::int64_t now) {
  video_.present(model_);
  if (now - lastPump_ms_ >= kPumpInterval_ms || now < lastPump_ms_) {
    video_.pumpEvents(buffer_, 0);
    lastPump_ms_ = now;
  }
}

void Keyboard::takeShotsAtFront() {
  while (next_ < script_.size() && script_.kind(next_) == ScriptStep::Kind::Shot) {
    const std::size_t shot = next_++;
    if (shotWriter_) shotWriter_(std::string(script_.file(shot)), script_.page(shot));
  }
}

std::optional<std::int64_t> Keyboard::heldKeyDue() const {
  for (std::size_t i = next_; i < script_.size(); ++i) {
    if (script_.kind(i) != ScriptStep::Kind::Key) continue;
    const auto hold = script_.hold_ms(i);
    if (!hold || scriptKeyDepth_ > 0) return std::nullopt;
    return lastTaken_ms_ + *hold;
  }
  return std::nullopt;
}

std::optional<std::size_t> Keyboard::nextScriptKey() const {
  for (std::size_t i = next_; i < script_.size(); ++i)
    if (script_.kind(i) == ScriptStep::Kind::Key) return i;
  return std::nullopt;
}

void Keyboard::feedHeldKey(std::int64_t now) {
  auto due = heldKeyDue();
  if (!due || now < *due) return;
  takeShotsAtFront();
  buffer_.push_back(std::string(script_.key(next_++)));
  scriptKeyDepth_ = buffer_.size();
}

bool Keyboard::typePlainKey() {
  if (next_ >= script_.size() || script_.kind(next_) != ScriptStep::Kind::Key ||
      script_.hold_ms(next_) || scriptKeyDepth_ > 0)
    return false;
  buffer_.push_back(std::string(script_.key(next_++)));
  scriptKeyDepth_ = buffer_.size();
  return true;
}

std::string Keyboard::take(std::int64_t now) {
  std::string key = std::move(buffer_.front());
  buffer_.pop_front();
  if (scriptKeyDepth_ > 0) --scriptKeyDepth_;
  lastTaken_ms_ = now;
  return key;
}

void Keyboard::starve(const std::string& why) {
  if (onStarved_) onStarved_(why);
  requestQuit();
}

std::string Keyboard::readKey() {
  const std::int64_t now = now_ms();
  pollBackend(now);
  if (quitRequested()) return std::string(kKeyEsc);
  feedHeldKey(now);
  if (!buffer_.empty()) return take(now);
  // Headless, a program that keeps polling without taking a key would run for ever:
  // when the script is used up, and when its next key is one that a poll never sees
  // (a plain key is typed only at a wait) or is held back beyond the timeout.
  if (!video_.hasKeyboard() && now - lastTaken_ms_ >= starveAfter_ms()) {
    const std::string waited =
        "no key was taken for " + secondsText(timeout_s_) + " s (FENK_KEYS_TIMEOUT)";
    const auto key = nextScriptKey();
    if (!scripted_) {
      starve(waited + " and there is no key script (FENK_KEYS)");
    } else if (!key) {
      starve(waited + " and the key script has none left");
    } else if (!script_.hold_ms(*key)) {
      starve(waited + ": the script's next key " + keyScriptName(script_.key(*key)) +
             " is typed only when the program waits for a key, and here it only looks for"
             " one (<wait MS> in front of a key types it at any moment)");
    } else {
      starve(waited + ": the script's next key " + keyScriptName(script_.key(*key)) +
             " is held back longer");
    }
    return std::string(kKeyEsc);
  }
  return "";
}

std::string Keyboard::waitKey() {
  waitForKeyPress(-1);
  if (quitRequested() || buffer_.empty()) return std::string(kKeyEsc);
  return take(now_ms());
}

bool Keyboard::waitForKeyPress(std::int64_t timeout_ms) {
  const std::int64_t start = now_ms();
  const std::int64_t end = timeout_ms >= 0 ? start + timeout_ms : kNoLimit;
  const bool headless = !video_.hasKeyboard();
  bool firstSlice = true;
  for (;;) {
    const std::int64_t now = now_ms();
    video_.present(model_);
    video_.pumpEvents(buffer_, 0);
    lastPump_ms_ = now;
    if (quitRequested()) return true;
    // Shots are due when the program really waits: with no key waiting, before the
    // next key is typed. A held key typed here is the program's to handle first; the
    // shots behind it wait for the next wait.
    if (buffer_.empty()) takeShotsAtFront();
    feedHeldKey(now);
    if (!buffer_.empty() || typePlainKey()) return true;
    if (now >= end) return false;

    std::int64_t until = end;
    const auto due = heldKeyDue();
    if (due) until = std::min(until, *due);
    if (headless && timeout_ms < 0) {
      // Nothing but the script can answer this wait.
      if (!due) {
        starve(scripted_ ? "the key script is used up and the program waits for a key"
                         : "no key script (FENK_KEYS) and the program waits for a key");
        return true;
      }
      const auto limit = start + starveAfter_ms();
      if (now >= limit) {
        starve("no key came within " + secondsText(timeout_s_) +
               " s (FENK_KEYS_TIMEOUT) while the program waits for one");
        return true;
      }
      until = std::min(until, limit);
    }
    std::int64_t slice = until == kNoLimit ? -1 : std::max<std::int64_t>(until - now, 0);
    if (firstSlice && !headless && (slice < 0 || slice > kFirstSlice_ms)) slice = kFirstSlice_ms;
    firstSlice = false;
    video_.pumpEvents(buffer_, static_cast<int>(std::min<std::int64_t>(slice, INT_MAX)));
  }
}

void Keyboard::sleepSeconds(std::int32_t n) {
  if (n <= 0 || n >= 131072)
    waitForKeyPress(-1);
  else
    waitForKeyPress(static_cast<std::int64_t>(n) * 1000);
}

void Keyboard::pause_us(int us) {
  const std::int64_t now = now_ms();
  video_.present(model_);
  if (quitRequested() || !buffer_.empty() || us <= 0) return;
  if (const auto due = heldKeyDue()) {
    if (*due <= now) return;
    us = static_cast<int>(std::min<std::int64_t>(us, (*due - now) * 1000));
  }
  video_.pause_us(buffer_, us);
}

}  // namespace fenk::platform
