// CSV text of pairs, and its reading.
#include "csv_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

std::optional<double> number(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

// "t", or a name that begins with "time".
bool isTimeName(std::string_view name) {
  const std::string n = lower(name);
  return n == "t" || n.rfind("time", 0) == 0;
}

double timeUnit(std::string_view name) {
  const std::string n = lower(name);
  if (endsWith(n, "_ms") || endsWith(n, "(ms)")) return 1e-3;
  if (endsWith(n, "_us") || endsWith(n, "(us)")) return 1e-6;
  if (endsWith(n, "_ns") || endsWith(n, "(ns)")) return 1e-9;
  return 1.0;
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
                              std::vector<std::string>& warnings, const std::string& source) {
  Analog analog;
  analog.counts = counts;
  std::vector<double> times;
  char separator = 0;
  bool first = true;
  std::optional<std::size_t> timeColumn;
  std::size_t valueColumn = 0;
  double unit = 1.0;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    if (separator == 0) {
      separator = line.find(',') != std::string_view::npos    ? ','
                  : line.find(';') != std::string_view::npos  ? ';'
                  : line.find('\t') != std::string_view::npos ? '\t'
                                                              : ',';
    }
    const auto fields = splitFields(line, separator);
    if (first) {
      first = false;
      const bool header =
          std::any_of(fields.begin(), fields.end(), [](std::string_view f) { return !number(f); });
      if (header) {
        for (std::size_t c = 0; c < fields.size(); ++c)
          if (!timeColumn && isTimeName(fields[c])) timeColumn = c;
        valueColumn = timeColumn && *timeColumn == 0 ? 1 : 0;
        if (valueColumn >= fields.size()) {
          error = "line " + std::to_string(lineNumber) + ": no column of values beside the time";
          return std::nullopt;
        }
        if (timeColumn) unit = timeUnit(fields[*timeColumn]);
        if (endsWith(lower(fields[valueColumn]), "_raw")) analog.counts = true;
        continue;
      }
      if (fields.size() >= 2) {
        timeColumn = 0;
        valueColumn = 1;
      }
    }
    const std::size_t needed = std::max(valueColumn, timeColumn.value_or(0)) + 1;
    if (fields.size() < needed) {
      error = "line " + std::to_string(lineNumber) + ": " + std::to_string(fields.size()) +
              " fields, " + std::to_string(needed) + " wanted";
      return std::nullopt;
    }
    const auto value = number(fields[valueColumn]);
    const auto time = timeColumn ? number(fields[*timeColumn]) : std::optional<double>(0.0);
    if (!value || !time) {
      error = "line " + std::to_string(lineNumber) + ": \"" +
              std::string(value ? fields[*timeColumn] : fields[valueColumn]) + "\" is no number";
      return std::nullopt;
    }
    analog.values.push_back(*value);
    if (timeColumn) times.push_back(*time * unit);
  }
  if (analog.values.empty()) {
    error = "no values";
    return std::nullopt;
  }
  if (times.size() >= 2) {
    const double step = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
    if (step > 0) {
      double worst = 0;
      for (std::size_t k = 0; k < times.size(); ++k)
        worst =
            std::max(worst, std::abs(times[k] - (times.front() + static_cast<double>(k) * step)));
      if (worst > step / 2)
        warnings.push_back(source + ": its time steps are uneven: the mean step is taken");
      analog.rate_hz = 1.0 / step;
    } else {
      warnings.push_back(source + ": its time column does not rise");
    }
  }
  return analog;
}

}  // namespace fenk::convert
