// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: loadConfiguration on any GORVFENK.CFG (the input). Whatever the file
// holds, the settings come out in range (bufferLast 4095 … 32766, a known port
// address), both channels get the working settings, the channel is closed, and the
// file saveConfiguration then writes loads back as the same settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/config_file.h"
#include "fuzz_rig.h"

namespace {

struct Loaded {
  std::int16_t portBase, graticuleOn, hostTrigger;
  fenk::state::ChannelSettings current;
  bool operator==(const Loaded&) const = default;
};

Loaded loadAndCheck(fenk::fuzz::FuzzRig& rig) {
  auto& s = rig.s;
  rig.keysAtWaits(std::vector<std::string>(10, "k"));  // one for each error shown
  fenk::files::loadConfiguration(s, *rig.io);
  FENK_FUZZ_CHECK(s.current.bufferLast >= 4095 && s.current.bufferLast <= 32766);
  FENK_FUZZ_CHECK(s.portBase == 888 || s.portBase == 632 || s.portBase == 956);
  FENK_FUZZ_CHECK(s.ch1Settings == s.current && s.ch2Settings == s.current);
  FENK_FUZZ_CHECK(s.activeChannel == 1 && s.windowSamples == 500 && s.hostClockSeconds == 0);
  rig.checkState();
  return {s.portBase, s.graticuleOn, s.hostTrigger, s.current};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenk::fuzz::clearFuzzFolder();
  fenk::test::spit(fenk::fuzz::fuzzFolder() / "GORVFENK.CFG",
                   std::string_view(reinterpret_cast<const char*>(data), size));
  fenk::fuzz::FuzzRig& first = fenk::fuzz::nextRig(0);
  const Loaded loaded = loadAndCheck(first);
  first.s.errorFlag = fenk::state::kFalse;
  fenk::files::saveConfiguration(first.s, *first.io);
  FENK_FUZZ_CHECK(first.s.errorFlag == fenk::state::kFalse);
  first.checkState();

  fenk::fuzz::FuzzRig& next = fenk::fuzz::nextRig(1);
  FENK_FUZZ_CHECK(loadAndCheck(next) == loaded);
  FENK_FUZZ_CHECK(next.s.errorFlag == fenk::state::kFalse);
  return 0;
}
