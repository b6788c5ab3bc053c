// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: fenk-convert's CSV reader. The input is a flags byte (bit 0: counts;
// bit 1: the part from 1 ms on, 5 ms long), then the CSV text. Any text reads without
// fault: a channel of at least one value (no more than the text has lines, nor than a
// pair takes) at a rate that is finite and above 0 when there is one, or an error and
// no channel. The channel becomes a pair as the tool makes one: a buffer of the
// table's sizes, samples as many as it holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_files.h"
#include "fuzz_rig.h"
#include "signal_scaling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fenk::convert::CsvChoices choices;
  choices.counts = data[0] & 1;
  if (data[0] & 2) choices.input.part = {0.001, 0.005};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  std::vector<std::string> warnings;
  const auto analog = fenk::convert::readCsv(text, choices, error, warnings, "in.csv");
  if (!analog) {
    FENK_FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' || c == '\r';
  FENK_FUZZ_CHECK(!analog->values.empty() && analog->values.size() <= lines &&
                  analog->values.size() <= fenk::convert::kPairSamplesMax);
  if (analog->rate_hz) FENK_FUZZ_CHECK(std::isfinite(*analog->rate_hz) && *analog->rate_hz > 0);
  const fenk::convert::Pair pair =
      fenk::convert::pairOfAnalog(*analog, fenk::convert::PairChoices{}, "in.csv", warnings);
  FENK_FUZZ_CHECK(pair.samples.size() == static_cast<std::size_t>(pair.settings.bufferLast) + 1);
  return 0;
}
