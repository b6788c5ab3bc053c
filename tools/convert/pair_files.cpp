// SPDX-License-Identifier: GPL-3.0-or-later
// Waveform pairs for the companion tools.
#include "pair_files.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <sstream>

#include "app/error_trap.h"
#include "files/waveform_files.h"
#include "platform/errors.h"
#include "platform/headless/headless_platform.h"
#include "platform/storage/dos_names.h"

namespace fenk::convert {

namespace {

// The first failure is the one reported, since later ones may merely follow from it. An empty list
// still yields a word, for an operation that went wrong without the trap recording a number.
std::string failureText(const std::vector<int>& failures) {
  if (failures.empty()) return "failed";
  return app::errorText(failures.front()) + " (error " + std::to_string(failures.front()) + ")";
}

}  // namespace

ToolPlatform::ToolPlatform() : state_(std::make_unique<state::ScopeState>()) {
  platform::HeadlessParts parts;
  // The platform is given a pointer to this stream, so the stream is static and outlives it; all
  // ToolPlatforms share it.
  static std::ostringstream textScreen;  // the text mode is never shown
  parts.textOut = &textScreen;
  io_ = platform::makeHeadlessPlatform(std::move(parts));
  // No key ever comes: the saves' and loads' ESC polls read nothing, however long they run.
  io_->keys.setTimeout_s(std::numeric_limits<double>::infinity());
  io_->keys.setOnStarved([](const std::string&) {});
  // The trap captures this, so the object must stay where it is, and copying is deleted. It sets
  // errorFlag with the recorded number, so readPair and writePair can test the flag and then build
  // the message from the list. It is installed before openStartupScreen so that a failure there is
  // caught too.
  io_->trap.install([this](int n) {
    failures_.push_back(n);
    state_->errorFlag = state::kTrue;
  });
  platform::openStartupScreen(*io_);
}

ToolPlatform::~ToolPlatform() = default;

// List and flag must be reset together: a stale flag would fail the next read or write, and a
// stale number would be named as its cause.
void ToolPlatform::clearFailures() {
  failures_.clear();
  state_->errorFlag = state::kFalse;
}

std::optional<Pair> readPair(ToolPlatform& tool, const std::string& name, std::string& error,
                             std::vector<std::string>& warnings) {
  state::ScopeState& s = tool.state();
  // Channel 1 is made active first because the samples are taken from ch1Samples and the settings
  // from current further down.
  s.activeChannel = 1;
  tool.clearFailures();
  std::string description;
  const files::PairRead read = files::readWaveformPair(s, tool.io(), name, description);
  switch (read) {
    case files::PairRead::NoDescription:
      error = "no description file " + name + ".DSC";
      return std::nullopt;
    case files::PairRead::NoSamples:
      error = "no sample file " + name + ".WAV";
      return std::nullopt;
    case files::PairRead::Failed:
      error = failureText(tool.failures());
      return std::nullopt;
    case files::PairRead::Samples:
      break;
  }
  // The list keeps its numbers until the next clearFailures, so an early end is found here
  // whatever errorFlag says by now.
  if (std::find(tool.failures().begin(), tool.failures().end(), platform::err::kInputPastEnd) !=
      tool.failures().end())
    warnings.push_back(name + ".DSC ends early: the settings it lacks keep fenk's start values");
  if (s.errorFlag != state::kFalse) {
    error = name + ".WAV: " + failureText(tool.failures());
    return std::nullopt;
  }
  Pair pair;
  pair.description = description;
  pair.settings = s.current;
  pair.graticuleOn = s.graticuleOn;
  // The last index is inclusive: 499 means 500 samples.
  const auto count = static_cast<std::size_t>(state::lastSampleIndex(s) + 1);
  pair.samples.resize(count);
  for (std::size_t k = 0; k < count; ++k)
    pair.samples[k] = static_cast<std::uint8_t>(s.ch1Samples[k] & 255);
  // With an error code the size query does not throw, and an unknown size gives no warning. A file
  // of 300 bytes for 500 samples does.
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(platform::resolveDosName(name + ".WAV").path, ec);
  if (!ec && bytes < count)
    warnings.push_back(name + ".WAV holds " + std::to_string(bytes) + " of its " +
                       std::to_string(count) + " samples: the rest read as 0");
  return pair;
}

bool writePair(ToolPlatform& tool, const std::string& name, const Pair& pair, std::string& error) {
  state::ScopeState& s = tool.state();
  s.activeChannel = 1;
  s.current = pair.settings;
  s.graticuleOn = pair.graticuleOn;
  // The buffer is cleared before the copy so that a pair with fewer samples leaves none of an
  // earlier pair's behind them.
  state::clearActiveSamples(s);
  const std::size_t count = std::min(pair.samples.size(), s.ch1Samples.size());
  std::copy_n(pair.samples.begin(), count, s.ch1Samples.begin());
  tool.clearFailures();
  files::writeWaveformPair(s, tool.io(), name, pair.description);
  if (s.errorFlag == state::kFalse) return true;
  error = failureText(tool.failures());
  return false;
}

std::vector<std::string> existingPairFiles(const std::string& name) {
  std::vector<std::string> found;
  for (const char* ext : {".DSC", ".WAV"}) {
    const platform::ResolvedName r = platform::resolveDosName(name + ext);
    if (r.failure == 0 && r.exists) found.push_back(r.path);
  }
  return found;
}

}  // namespace fenk::convert
