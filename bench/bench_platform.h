// SPDX-License-Identifier: GPL-3.0-or-later
// The headless platform every benchmark runs on (platform/headless/headless_platform.h):
// silent, with the system clock, no key script and no time limit on waiting for keys,
// in graphics mode with the 43-row grid and page 0 drawn and shown. A platform failure
// sets the state's errorFlag. BenchRig pairs a fresh state with such a platform.
#pragma once

#include <memory>
#include <sstream>

#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::bench {

inline std::unique_ptr<platform::Platform> makeBenchPlatform(state::ScopeState& s) {
  static std::ostringstream textOut;
  platform::HeadlessParts parts;
  parts.textOut = &textOut;
  auto io = platform::makeHeadlessPlatform(std::move(parts));
  io->keys.setTimeout_s(1e9);
  io->trap.install([&s](int) { s.errorFlag = state::kTrue; });
  platform::openStartupScreen(*io);
  return io;
}

// A fresh state and the bench platform made for it. Not copied or moved: the
// platform's trap refers to this state.
struct BenchRig {
  BenchRig() = default;
  BenchRig(const BenchRig&) = delete;
  BenchRig& operator=(const BenchRig&) = delete;

  state::ScopeState s;
  std::unique_ptr<platform::Platform> io = makeBenchPlatform(s);
};

}  // namespace fenk::bench
