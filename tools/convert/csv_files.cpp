// SPDX-License-Identifier: GPL-3.0-or-later
// CSV text of pairs, and its reading.
#include "csv_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fenk::convert {

namespace {

std::string lower(std::string_view t) {
  std::string out(t);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool endsWith(std::string_view t, std::string_view tail) {
  return t.size() >= tail.size() && t.substr(t.size() - tail.size()) == tail;
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

std::vector<std::string_view> splitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i == line.size() || (line[i] == separator && !quoted)) {
      fields.push_back(trimmed(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  return fields;
}

// A number field: a decimal with an optional sign and exponent ("inf" too); with
// `decimalComma` (semicolon- or TAB-separated text, as spreadsheets of many locales
// write it) one comma in place of the point.
std::optional<double> number(std::string_view t, bool decimalComma = false) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::string pointed;
  if (decimalComma && t.find(',') != std::string_view::npos) {
    if (std::count(t.begin(), t.end(), ',') != 1 || t.find('.') != std::string_view::npos)
      return std::nullopt;
    pointed = std::string(t);
    pointed[pointed.find(',')] = '.';
    t = pointed;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (end != t.data() + t.size() || t.empty()) return std::nullopt;
  // Beyond the range of a double: infinite (or 0 for a tiny one), as strtod gives it,
  // so that it is clipped to the nearer end rather than refused.
  if (ec == std::errc::result_out_of_range) return std::strtod(std::string(t).c_str(), nullptr);
  if (ec != std::errc()) return std::nullopt;
  return v;
}

// The separator of a line: a semicolon outside quotes, else a comma, else a TAB.
char separatorOf(std::string_view line) {
  bool quoted = false, comma = false, tab = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ';') return ';';
    comma = comma || c == ',';
    tab = tab || c == '\t';
  }
  return comma || !tab ? ',' : '\t';
}

// The seconds of a unit word ("ms", "microseconds", "µs"); nullopt for no unit of time.
std::optional<double> secondsOfUnit(std::string unit) {
  for (const char* micro : {"\xC2\xB5", "\xCE\xBC"})  // MICRO SIGN, GREEK SMALL LETTER MU
    if (unit.rfind(micro, 0) == 0) unit.replace(0, 2, "u");
  static const struct {
    const char* name;
    double seconds;
  } units[] = {{"s", 1},     {"sec", 1},     {"second", 1},         {"seconds", 1},
               {"ms", 1e-3}, {"msec", 1e-3}, {"millisecond", 1e-3}, {"milliseconds", 1e-3},
               {"us", 1e-6}, {"usec", 1e-6}, {"microsecond", 1e-6}, {"microseconds", 1e-6},
               {"ns", 1e-9}, {"nsec", 1e-9}, {"nanosecond", 1e-9},  {"nanoseconds", 1e-9}};
  for (const auto& u : units)
    if (unit == u.name) return u.seconds;
  return std::nullopt;
}

// What a header's column name says of a time.
struct TimeName {
  bool time = false;      // the name is a time's: "t", "time…" or a unit of time
  double seconds = 1.0;   // its unit
  bool knownUnit = true;  // false for "time" with a unit not known ("Time (min)")
};

// "t" or "time" alone or with a unit after "_", " ", "/", "(" or "[" ("time_ms",
// "Time (us)", "t [ns]"), or a unit of time alone, as sigrok-cli heads its time
// column ("microseconds").
TimeName timeNameOf(std::string_view name) {
  const std::string n = lower(name);
  if (const auto alone = secondsOfUnit(n)) return {true, *alone, true};
  std::string rest;
  if (n.rfind("time", 0) == 0) {
    rest = n.substr(4);
  } else if (n == "t" || (n.size() > 1 && n[0] == 't' && std::strchr("_ /([", n[1]))) {
    rest = n.substr(1);
  } else {
    return {};
  }
  while (!rest.empty() && std::strchr("_ /([-", rest.front())) rest.erase(0, 1);
  while (!rest.empty() && std::strchr(" )]", rest.back())) rest.pop_back();
  if (rest.empty()) return {true, 1.0, true};
  if (const auto unit = secondsOfUnit(rest)) return {true, *unit, true};
  return {true, 1.0, false};
}

// A name that says its column holds values: volts in a unit ("ch1_V", "V DC", "mV"),
// "volts…", or counts ("_raw").
bool isValueName(std::string_view name) {
  const std::string n = lower(name);
  if (n.find("volt") != std::string::npos || endsWith(n, "_raw") || n == "raw" || n == "counts")
    return true;
  for (const char* unit : {"v", "mv", "uv", "kv"})
    for (const std::string& form :
         {std::string(unit), "_" + std::string(unit), " " + std::string(unit),
          "(" + std::string(unit) + ")", "[" + std::string(unit) + "]"})
      if (n == unit || endsWith(n, form)) return true;
  return n.rfind("v dc", 0) == 0 || n.rfind("v ac", 0) == 0 || n.rfind("mv ", 0) == 0;
}

// The rate of sigrok-cli's comment "; Samplerate: 500 kHz"; nullopt for another line.
std::optional<double> commentRate(std::string_view comment) {
  comment.remove_prefix(1);
  const std::string c = lower(trimmed(comment));
  if (c.rfind("samplerate:", 0) != 0) return std::nullopt;
  std::string_view rest = trimmed(std::string_view(c).substr(11));
  const std::size_t space = rest.find(' ');
  const auto value = number(rest.substr(0, space));
  const std::string unit =
      space == std::string_view::npos ? "hz" : std::string(trimmed(rest.substr(space)));
  const double scale = unit == "hz"    ? 1
                       : unit == "khz" ? 1e3
                       : unit == "mhz" ? 1e6
                       : unit == "ghz" ? 1e9
                                       : 0;
  if (!value || scale == 0 || !(*value > 0) || !std::isfinite(*value)) return std::nullopt;
  return *value * scale;
}

// Whether values rise by an even step, as a time column does.
bool risesEvenly(const std::vector<double>& v) {
  if (v.size() < 3) return false;
  const double step = (v.back() - v.front()) / static_cast<double>(v.size() - 1);
  if (!(step > 0) || !std::isfinite(step)) return false;
  for (std::size_t k = 1; k < v.size(); ++k)
    if (!(v[k] > v[k - 1]) ||
        std::abs(v[k] - (v.front() + static_cast<double>(k) * step)) > step / 2)
      return false;
  return true;
}

// The rate of a time column: the mean step, with warnings when it is uneven or does
// not rise.
std::optional<double> rateOfTimes(const std::vector<double>& times, const std::string& source,
                                  std::vector<std::string>& warnings) {
  if (times.size() < 2) return std::nullopt;
  const double step = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
  if (!(step > 0)) {
    warnings.push_back(source + ": its time column does not rise");
    return std::nullopt;
  }
  double worst = 0;
  for (std::size_t k = 0; k < times.size(); ++k)
    worst = std::max(worst, std::abs(times[k] - (times.front() + static_cast<double>(k) * step)));
  if (worst > step / 2)
    warnings.push_back(source + ": its time steps are uneven: the mean step is taken");
  return 1.0 / step;
}

// Where the time and the values are, from the header or from the first line of data.
struct Layout {
  std::optional<std::size_t> timeColumn;
  double unit = 1.0;  // seconds per unit of the time column
  std::vector<std::size_t> valueColumns;
  std::vector<std::string> valueNames;  // from the header
  bool header = false;
};

// The layout a header gives: the first column with a time's name is the time, those
// sigrok-cli names "logic" are skipped, the others hold values. nullopt with `error`.
std::optional<Layout> layoutOfHeader(const std::vector<std::string_view>& fields,
                                     std::string& error) {
  Layout layout;
  layout.header = true;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const TimeName t = timeNameOf(fields[c]);
    if (t.time && !layout.timeColumn) {
      if (!t.knownUnit) {
        error = "the time column \"" + std::string(fields[c]) +
                "\" has a unit fenk-convert does not know (s, ms, us or ns)";
        return std::nullopt;
      }
      layout.timeColumn = c;
      layout.unit = t.seconds;
    } else if (lower(fields[c]) != "logic") {
      layout.valueColumns.push_back(c);
      layout.valueNames.emplace_back(fields[c]);
    }
  }
  if (layout.valueColumns.empty()) {
    error = layout.timeColumn ? "no column of values beside the time" : "no column of values";
    return std::nullopt;
  }
  return layout;
}

}  // namespace

std::string csvText(const std::vector<const Pair*>& pairs, bool raw) {
  std::string out = "time_s";
  for (std::size_t c = 0; c < pairs.size(); ++c)
    out += ",ch" + std::to_string(c + 1) + (raw ? "_raw" : "_V");
  out += '\n';
  if (pairs.empty()) return out;
  const state::Fixed4 step = pairs.front()->settings.timePerSample;
  const std::size_t count = pairs.front()->samples.size();
  for (std::size_t k = 0; k < count; ++k) {
    out += sampleTimeText(static_cast<std::int64_t>(k), step);
    for (const Pair* p : pairs) {
      const std::uint8_t s = k < p->samples.size() ? p->samples[k] : 0;
      out += ',';
      out += raw ? std::to_string(s) : sampleVoltsText(s, p->settings.fullScaleVolts);
    }
    out += '\n';
  }
  return out;
}

std::optional<Analog> readCsv(std::string_view text, bool counts, std::string& error,
                              std::vector<std::string>& warnings, const std::string& source,
                              std::optional<std::size_t> channel) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  const auto failAt = [&](std::size_t line, const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return std::nullopt;
  };
  Analog analog;
  analog.counts = counts;
  std::vector<double> times, firstColumn;
  std::optional<double> statedRate;
  char separator = 0;
  std::optional<Layout> layout;
  std::size_t valueColumn = 0, headerLine = 0, lineNumber = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    if (content.empty()) continue;
    if (content.front() == '#' || content.front() == ';') {
      if (const auto rate = commentRate(content)) statedRate = rate;
      continue;
    }
    if (separator == 0) separator = separatorOf(line);
    const bool decimalComma = separator != ',';
    const auto fields = splitFields(line, separator);
    if (!layout) {
      const bool header = std::any_of(fields.begin(), fields.end(),
                                      [&](std::string_view f) { return !number(f, decimalComma); });
      if (header) {
        layout = layoutOfHeader(fields, error);
        if (!layout) return failAt(lineNumber, error);
        headerLine = lineNumber;
      } else {
        // Without a header: time and values, or values alone.
        layout.emplace();
        if (fields.size() >= 2) layout->timeColumn = 0;
        for (std::size_t c = layout->timeColumn ? 1 : 0; c < fields.size(); ++c)
          layout->valueColumns.push_back(c);
      }
      const std::size_t wanted = channel.value_or(1);
      if (wanted < 1 || wanted > layout->valueColumns.size()) {
        error = "it holds " + std::to_string(layout->valueColumns.size()) +
                " columns of values, no channel " + std::to_string(wanted);
        return std::nullopt;
      }
      valueColumn = layout->valueColumns[wanted - 1];
      analog.channels = layout->valueColumns.size();
      if (layout->header) {
        analog.channelName = layout->valueNames[wanted - 1];
        if (endsWith(lower(analog.channelName), "_raw")) analog.counts = true;
      }
      if (header) continue;
    }
    const std::size_t needed = std::max(valueColumn, layout->timeColumn.value_or(0)) + 1;
    if (fields.size() < needed)
      return failAt(lineNumber, std::to_string(fields.size()) + " fields, " +
                                    std::to_string(needed) + " wanted");
    const auto value = number(fields[valueColumn], decimalComma);
    if (!value || std::isnan(*value))
      return failAt(lineNumber, "\"" + std::string(fields[valueColumn]) + "\" is no number");
    analog.values.push_back(*value);
    if (layout->timeColumn) {
      const auto time = number(fields[*layout->timeColumn], decimalComma);
      if (!time || !std::isfinite(*time))
        return failAt(lineNumber,
                      "\"" + std::string(fields[*layout->timeColumn]) + "\" is no number");
      times.push_back(*time * layout->unit);
    } else if (layout->header && layout->valueColumns.size() >= 2) {
      const auto first = number(fields[layout->valueColumns.front()], decimalComma);
      firstColumn.push_back(first.value_or(0));
    }
  }
  if (analog.values.empty()) {
    error = "no values";
    return std::nullopt;
  }
  // A time column under a name that is no time's would be read as volts: refused.
  if (layout->header && !layout->timeColumn && !isValueName(layout->valueNames.front()) &&
      risesEvenly(firstColumn))
    return failAt(headerLine, "its column \"" + layout->valueNames.front() +
                                  "\" rises evenly as a time does, but its name is no time's: "
                                  "name it time_s, time_ms, time_us or time_ns, or give the "
                                  "values alone");
  const auto timeRate = rateOfTimes(times, source, warnings);
  // sigrok-cli states its rate exactly; its time column is rounded to its unit.
  analog.rate_hz = statedRate ? statedRate : timeRate;
  return analog;
}

}  // namespace fenk::convert
