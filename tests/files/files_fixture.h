// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the tests of the configuration, waveform and export files:
// keys typed at the program's waits and the message line's texts. The whole-file
// reads and writes come from support/test_files.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/message_line.h"
#include "platform/input/key_script.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::test {

inline const std::string kEsc = "\x1b";

// Keys the user types only when the program waits for one: polls that do not wait
// never see them. Each string is one key; a sentinel key follows them, which
// allKeysTaken expects to be the next key waited for. Without it, a wait after the
// last key ends the test's call with KeysExhausted, the screen as it was then.
inline const std::string kSentinel = "\x01end";

inline void keysAtWaits(TestRig& rig, std::vector<std::string> keys, bool sentinel = true) {
  if (sentinel) keys.push_back(kSentinel);
  std::vector<platform::ScriptStep> steps;
  for (auto& k : keys) {
    platform::ScriptStep step;
    step.key = std::move(k);
    steps.push_back(std::move(step));
  }
  rig.io->keys.setScript(std::move(steps));
}

// True when the program took exactly the keys given to keysAtWaits and the buffer is empty.
inline bool allKeysTaken(TestRig& rig) {
  return rig.io->keys.waitingCount() == 0 && rig.io->keys.waitKey() == kSentinel;
}

// The characters of each text, one key each, typed at the waits.
inline std::vector<std::string> typed(std::initializer_list<std::string_view> texts) {
  std::vector<std::string> keys;
  for (auto t : texts)
    for (char c : t) keys.emplace_back(1, c);
  return keys;
}

// Row 43 as it reads when `text` is shown on it by showMessage.
inline std::string centred(std::string_view text) {
  return std::string(static_cast<std::size_t>(console::centringColumn(text.size()) - 1), ' ') +
         std::string(text);
}

}  // namespace fenk::test
