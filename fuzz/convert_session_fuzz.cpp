// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: fenk-convert's session reader. The input is the session file: checked
// as the tool checks it before loading, then, when it passes, read through libsigrok
// into a channel. Any file reads without fault and within the bounds: a channel of at
// least one and at most kPairSamplesMax values, or an error and no channel.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_input.h"
#include "fuzz_rig.h"
#include "session_checks.h"
#include "sigrok_files.h"
#include "support/test_files.h"

// libsigrok and GLib keep what they set up once per process; those are no leaks of
// the reader's. Their frames are found only by the slow unwinder.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsigrok\nleak:libglib\nleak:libgobject\nleak:libzip\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenk::fuzz::clearFuzzFolder();
  const std::string path = (fenk::fuzz::fuzzFolder() / "in.sr").string();
  fenk::test::spit(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string error;
  if (!fenk::convert::checkSession(path, error)) {
    FENK_FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::vector<std::string> warnings;
  const auto channel = fenk::convert::readSigrok(path, true, "", {}, error, warnings);
  if (!channel) {
    FENK_FUZZ_CHECK(!error.empty());
    return 0;
  }
  FENK_FUZZ_CHECK(!channel->analog.values.empty() &&
                  channel->analog.values.size() <= fenk::convert::kPairSamplesMax);
  if (channel->fenkDsc)
    FENK_FUZZ_CHECK(channel->fenkDsc->size() <= fenk::convert::kMaxDescriptionFileBytes + 1);
  return 0;
}
