// SPDX-License-Identifier: GPL-3.0-or-later
// What the file fuzz targets share: their private folder (fuzz_folder.h), the current
// directory for the whole fuzzing process, and a program state with a headless
// platform, reset for every input. Keys come from a script typed at the program's
// waits; when the script is used up every later read answers ESC, so no input can make
// a target wait for ever, and the next input gets a new rig.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_trap.h"
#include "fuzz_folder.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "platform/screen/screen_model.h"
#include "platform/storage/host_files.h"
#include "state/scope_state.h"
#include "support/test_files.h"

namespace fenk::fuzz {

// Stops the process so that libFuzzer records the input: a broken invariant.
#define FENK_FUZZ_CHECK(cond) \
  do {                        \
    if (!(cond)) {            \
      __builtin_trap();       \
    }                         \
  } while (false)

class QuietTime final : public platform::TimeSource {
 public:
  platform::LocalTime now() const override { return {2026, 12, 21, 9, 5, 7, 62}; }
  std::int64_t monotonic_ms() const override { return 0; }
};

// A program state and platform as the program has them after start-up: graphics open
// with the 43-row grid, page 0 shown, the main error trap installed.
struct FuzzRig {
  FuzzRig() : state(std::make_unique<state::ScopeState>()), s(*state) {
    fuzzFolder();
    platform::HeadlessParts parts;
    parts.time = std::make_unique<QuietTime>();
    parts.textOut = &textOut;
    io = platform::makeHeadlessPlatform(std::move(parts));
    io->keys.setOnStarved([this](const std::string&) { starved = true; });
    platform::openStartupScreen(*io);
    app::installErrorTrap(s, *io);
  }

  // Start values in every member, the buffers all 0, no key waiting, the host's own
  // file system, graphics page 0 shown.
  void reset() {
    static const state::ScopeState blank = [] {
      state::ScopeState b;
      b.ch1Samples = {};
      b.ch2Samples = {};
      return b;
    }();
    state::SampleBuffer one = std::move(s.ch1Samples), two = std::move(s.ch2Samples);
    s = blank;
    for (auto* b : {&one, &two}) {
      b->resize(state::kSampleCells);
      std::memset(b->data(), 0, b->size() * sizeof(std::int16_t));
    }
    s.ch1Samples = std::move(one);
    s.ch2Samples = std::move(two);
    while (io->keys.waitingCount() > 0) io->keys.readKey();
    io->files.closeFiles();
    io->files.useHostFiles(platform::systemHostFiles());
    io->screen.setScreenPages(0, 0);
  }

  // Keys typed one at a time at the waits for a key.
  void keysAtWaits(const std::vector<std::string>& keys) {
    std::vector<platform::ScriptStep> steps;
    for (const auto& k : keys) {
      platform::ScriptStep step;
      step.key = k;
      steps.push_back(std::move(step));
    }
    io->keys.setScript(std::move(steps));
  }

  // The invariants every file operation must leave behind.
  void checkState() {
    FENK_FUZZ_CHECK(s.ch1Samples.size() == static_cast<std::size_t>(state::kSampleCells));
    FENK_FUZZ_CHECK(s.ch2Samples.size() == static_cast<std::size_t>(state::kSampleCells));
    FENK_FUZZ_CHECK(s.activeChannel == 1 || s.activeChannel == 2);
    FENK_FUZZ_CHECK(!io->files.isOpen());
    auto& scr = io->screen;
    FENK_FUZZ_CHECK(scr.cursorRow() >= 1 && scr.cursorRow() <= 43);
    FENK_FUZZ_CHECK(scr.cursorColumn() >= 1 && scr.cursorColumn() <= 80);
  }

  std::unique_ptr<state::ScopeState> state;
  state::ScopeState& s;
  std::ostringstream textOut;
  std::unique_ptr<platform::Platform> io;
  bool starved = false;  // a wait found no key: every later read answers ESC
};

// The rig for the next input: the one kept from the last input, reset, or a new one
// when that one ran out of keys. `slot` tells rigs of one target apart.
inline FuzzRig& nextRig(int slot = 0) {
  static std::unique_ptr<FuzzRig> rigs[2];
  auto& rig = rigs[slot];
  if (!rig || rig->starved) {
    rig.reset();
    rig = std::make_unique<FuzzRig>();
  }
  rig->reset();
  return *rig;
}

// Splits an input into parts: the first byte of a two-byte little-endian length
// prefix selects how many bytes go to the first part; the rest is the second.
inline void splitInput(const std::uint8_t* data, std::size_t size, std::string_view& first,
                       std::string_view& second) {
  const auto* text = reinterpret_cast<const char*>(data);
  std::size_t n = 0;
  if (size >= 2) {
    n = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
    text += 2;
    size -= 2;
  } else {
    size = 0;
  }
  if (n > size) n = size;
  first = std::string_view(text, n);
  second = std::string_view(text + n, size - n);
}

}  // namespace fenk::fuzz
