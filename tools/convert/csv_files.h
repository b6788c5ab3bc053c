// CSV text: a pair's samples as time and volts (or counts) in columns, and the reading
// of such text, from fenk-convert or from a spreadsheet, into one channel of values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pair_files.h"
#include "signal_scaling.h"

namespace fenk::convert {

// A header "time_s,ch1_V" (",ch2_V" for a second pair; "_raw" in place of "_V" with
// `raw`), then one line per sample: the time in seconds from the first pair's time per
// sample, and each pair's volts (or counts), as exact decimals; lines end in LF. The
// pairs hold equally many samples.
std::string csvText(const std::vector<const Pair*>& pairs, bool raw);

// The first channel of a CSV text. Lines that are empty or begin with "#" or ";" are
// skipped; fields are separated by commas (or, when the first line has none, by
// semicolons or TABs) and may be quoted. A first line that is not all numbers is the
// header: its first column named "t" or "time…" is the time (seconds; "_ms", "_us", "_ns" at
// its end for those units), the first other column the values, counts when its name
// ends in "_raw" or when `counts` is set. Without a header, two or more columns are
// time in seconds and values, one column values without a time base. The rate is the
// mean step of the time column. nullopt with `error` (naming the line) when a value is
// not a number or no value is there.
std::optional<Analog> readCsv(std::string_view text, bool counts, std::string& error,
                              std::vector<std::string>& warnings, const std::string& source);

}  // namespace fenk::convert
