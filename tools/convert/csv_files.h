// SPDX-License-Identifier: GPL-3.0-or-later
// CSV text: a pair's samples as time and volts (or counts) in columns, and the reading
// of such text, from fenk-convert, a spreadsheet, sigrok-cli or an oscilloscope, into
// one channel of values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input_selection.h"
#include "pair_files.h"
#include "signal_scaling.h"

namespace fenk::convert {

// A header "time_s,ch1_V" (",ch2_V" for a second pair; "_raw" in place of "_V" with
// `raw`), then one line per sample: the time in seconds from the first pair's time per
// sample, and each pair's volts (or counts), as exact decimals; lines end in LF. The
// pairs hold equally many samples.
std::string csvText(const std::vector<const Pair*>& pairs, bool raw);

// What is read of a CSV text: its values as counts (--raw), and the channel and part.
struct CsvChoices {
  bool counts = false;
  InputChoices input;
};

// One channel of a CSV text, the first column of values or the one `choices` names,
// and of it the part chosen (input_selection.h). The rules, in the order they apply:
//
// - Lines end in LF, CR LF or a lone CR. A UTF-8 byte-order mark at the start is passed
//   over, and a first line "sep=X" (as Excel writes it) names the separator.
// - Lines that are blank or begin with "#" or ";" are comments; a comment
//   "Samplerate: 500 kHz" (sigrok-cli's) or "Sample rate: 1e+06Hz" (WaveForms') gives
//   the rate.
// - The five-column form of Tektronix scopes, whose first line begins "Record Length":
//   the record's settings in the first three columns (its rate, "Sample Interval", its
//   units and its source), the time in the fourth and the values in the fifth.
// - Otherwise the lines before the first line of numbers are titles, and of them the
//   one just before (with as many columns) is the header; when that one holds units
//   alone ("s,V") it is the units row and the one before it the header. Header and
//   units rows may be UTF-8 or Latin-1.
// - Fields are separated by "sep=", else by semicolons when the first line of numbers
//   has one outside quotes, else by commas, else by TABs. They may be quoted; empty
//   fields at a line's end are no columns. A number may have a decimal comma in place of
//   the point (quoted, in comma-separated text).
// - The time is the first column whose unit (in the units row, or in its name: "Zeit
//   [ms]", "Time (s)", "t/us", "time_ns", or a unit alone, as sigrok-cli's
//   "microseconds") is one of time: s, ms, us (µs) and ns; or a column named "t" or
//   "time" alone, in seconds. A header without one: a first column whose name has no
//   unit and which rises evenly is the time in seconds (with a warning); one that rises
//   unevenly is refused. Without a header, two or more columns are time in seconds and
//   values, one column values without a time base.
// - Columns named "logic" (sigrok-cli's) are logic channels: taken, as levels 0 and 1
//   (counts 0 and 255), only when there is no column of values. The others hold
//   values, volts scaled by their unit (mV, uV, kV), counts when their unit is "raw" or
//   "counts" or `choices.counts` is set.
// - The rate is the stated one, else the mean step of the times taken.
//
// nullopt with `error` naming the line, and the column where it matters, when a field
// is not a number, the time's unit is not known, the part is empty, or the layout is
// truly ambiguous.
std::optional<Analog> readCsv(std::string_view text, const CsvChoices& choices, std::string& error,
                              std::vector<std::string>& warnings, const std::string& source);

// readCsv of the file at `path` (named so in the messages), read in pieces and only as
// far as its part reaches: memory does not grow with the file's length.
std::optional<Analog> readCsvFile(const std::string& path, const CsvChoices& choices,
                                  std::string& error, std::vector<std::string>& warnings);

}  // namespace fenk::convert
