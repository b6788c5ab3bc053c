// SPDX-License-Identifier: GPL-3.0-or-later
// Waveform pairs for the companion tools: a pair in memory, and its reading and
// writing through the program's own procedures (files::readWaveformPair and
// files::writeWaveformPair, on a headless platform of the program's own), so that a
// tool reads a pair as L does and writes one byte for byte as S does, with the same
// staged commit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/description_file.h"
#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::convert {

// One channel as a pair holds it: what its description file holds, and the samples.
struct Pair : files::WaveformDescription {
  std::vector<std::uint8_t> samples;  // samples 0 … settings.bufferLast
};

// The program's state and a headless platform (no window, no sound, no keys), with a
// trap that records the failure numbers instead of showing them.
class ToolPlatform {
 public:
  ToolPlatform();
  ~ToolPlatform();
  ToolPlatform(const ToolPlatform&) = delete;
  ToolPlatform& operator=(const ToolPlatform&) = delete;

  state::ScopeState& state() { return *state_; }
  platform::Platform& io() { return *io_; }
  // The failure numbers the trap has seen since the last clearFailures.
  const std::vector<int>& failures() const { return failures_; }
  void clearFailures();

 private:
  std::unique_ptr<state::ScopeState> state_;
  std::unique_ptr<platform::Platform> io_;
  std::vector<int> failures_;
};

// The pair `name` (no extension; a DOS name as fenk takes it). Warnings (a description
// file that ends early, a sample file shorter than its description says) are added to
// `warnings`; nullopt with `error` set when the pair cannot be read.
std::optional<Pair> readPair(ToolPlatform& tool, const std::string& name, std::string& error,
                             std::vector<std::string>& warnings);

// Writes the pair as NAME.DSC and NAME.WAV, a new pair's names in capitals; replaces an
// existing pair only when both files are complete. False with `error` set on failure.
bool writePair(ToolPlatform& tool, const std::string& name, const Pair& pair, std::string& error);

// The host paths of NAME.DSC and NAME.WAV that exist, found as fenk finds names (in any
// case: a pair TONE would replace tone.wav).
std::vector<std::string> existingPairFiles(const std::string& name);

}  // namespace fenk::convert
