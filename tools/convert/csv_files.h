// SPDX-License-Identifier: GPL-3.0-or-later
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

// One channel of a CSV text, the first or the `channel`-th (from 1) column of values.
// A UTF-8 byte-order mark at its start is passed over. Lines that are empty or begin
// with "#" or ";" are comments, and sigrok-cli's "; Samplerate: 500 kHz" among them
// gives the rate. Fields are separated by semicolons when the first line has one
// outside quotes (numbers may then have a decimal comma, as may TAB-separated ones),
// else by commas, else by TABs, and may be quoted. A first line that is not all numbers
// is the header: its first column with a time's name is the time ("t" or "time", with a
// unit after "_", " ", "/", "(" or "[", or a unit alone, as sigrok-cli's
// "microseconds": s, ms, us and ns, seconds without one); columns named "logic"
// (sigrok-cli's) are passed over, the others hold values, counts when the name ends in
// "_raw" or when `counts` is set. Without a header, two or more columns are time in
// seconds and values, one column values without a time base. The rate is the stated
// one, else the mean step of the time column. nullopt with `error` (naming the line)
// when a field is not a number, the time's unit is not known, no value is there, or a
// header without a time column heads an evenly rising first column with a name that is
// no time's nor a value's: that is refused rather than read as volts.
std::optional<Analog> readCsv(std::string_view text, bool counts, std::string& error,
                              std::vector<std::string>& warnings, const std::string& source,
                              std::optional<std::size_t> channel = std::nullopt);

}  // namespace fenk::convert
