// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: loadWaveform of any pair. The input is a flags byte, then a two-byte
// length and that many bytes of NAME.DSC, then NAME.WAV. The flags choose the active
// channel, whether the sample file exists, the case of the names on disk, keys (ESC or
// another) pressed while the samples are read, and an open that fails.
//
// After the load: the settings are in range (bufferLast 4095 … 32766, timePerSample
// at least 0.001), the other channel's buffer is untouched, and the active buffer is
// either untouched or holds the file's first bytes up to where the load stopped, with
// every other cell 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/waveform_files.h"
#include "fuzz_rig.h"
#include "platform/storage/host_files.h"
#include "support/faulty_files.h"

namespace {

constexpr std::int16_t kOldSample = 0x155;  // no byte value: marks cells the load left alone

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  std::string_view dsc, wav;
  fenk::fuzz::splitInput(data + 1, size - 1, dsc, wav);
  const bool channel2 = flags & 1;
  const bool withSamples = !(flags & 2);
  const bool escWhileReading = flags & 4;
  const bool otherKeyFirst = flags & 8;
  const bool lowerCaseOnDisk = flags & 16;
  const int fault = (flags >> 5) % 3;  // 1: the sample file fails to open, 2: the description

  fenk::fuzz::clearFuzzFolder();
  fenk::test::spit(fenk::fuzz::fuzzFolder() / (lowerCaseOnDisk ? "f.dsc" : "F.DSC"), dsc);
  if (withSamples)
    fenk::test::spit(fenk::fuzz::fuzzFolder() / (lowerCaseOnDisk ? "f.wav" : "F.WAV"), wav);

  fenk::fuzz::FuzzRig& rig = fenk::fuzz::nextRig();
  auto& s = rig.s;
  s.activeChannel = channel2 ? 2 : 1;
  s.ch1Samples.assign(fenk::state::kSampleCells, kOldSample);
  s.ch2Samples.assign(fenk::state::kSampleCells, kOldSample);
  fenk::test::FaultPlan plan;
  if (fault == 1) plan.failOpenOf = lowerCaseOnDisk ? "f.wav" : "F.WAV";
  if (fault == 2) plan.failOpenOf = lowerCaseOnDisk ? "f.dsc" : "F.DSC";
  plan.onOpen = [&rig, escWhileReading, otherKeyFirst](const std::string& path) {
    if (path.find(".wav") == std::string::npos && path.find(".WAV") == std::string::npos) return;
    if (otherKeyFirst) rig.io->keys.pushKey("z");
    if (escWhileReading) rig.io->keys.pushKey("\x1b");
  };
  fenk::test::FaultyFiles faulty(plan);
  rig.io->files.useHostFiles(faulty);
  // The name, then a key for each error and for the closing message.
  std::vector<std::string> keys = {"f", "\r"};
  keys.resize(40, "k");
  rig.keysAtWaits(keys);
  fenk::files::loadWaveform(s, *rig.io);
  rig.io->files.useHostFiles(fenk::platform::systemHostFiles());
  if (rig.starved) return 0;  // more waits than keys: the checks below assume none

  rig.checkState();
  FENK_FUZZ_CHECK(s.current.bufferLast >= 4095 && s.current.bufferLast <= 32766);
  FENK_FUZZ_CHECK(fault == 2 || s.current.timePerSample >= fenk::state::Fixed4::fromRaw(10));
  const auto& other = channel2 ? s.ch1Samples : s.ch2Samples;
  FENK_FUZZ_CHECK(
      std::all_of(other.begin(), other.end(), [](std::int16_t v) { return v == kOldSample; }));
  const auto& active = channel2 ? s.ch2Samples : s.ch1Samples;
  const bool untouched =
      std::all_of(active.begin(), active.end(), [](std::int16_t v) { return v == kOldSample; });
  const bool read = withSamples && fault == 0;
  FENK_FUZZ_CHECK(untouched == !read);
  if (read) {
    // Samples 0 … N are read up to the file's last byte (sample 0 of an empty file is 0);
    // ESC is seen at the poll after each 250 samples, behind a key pressed before it.
    std::size_t stored = std::min<std::size_t>(static_cast<std::size_t>(s.current.bufferLast) + 1,
                                               std::max<std::size_t>(wav.size(), 1));
    if (escWhileReading) stored = std::min<std::size_t>(stored, otherKeyFirst ? 500 : 250);
    for (std::size_t k = 0; k < active.size(); ++k) {
      const int expected = k < stored && k < wav.size() ? static_cast<std::uint8_t>(wav[k]) : 0;
      FENK_FUZZ_CHECK(active[k] == expected);
    }
  }
  return 0;
}
