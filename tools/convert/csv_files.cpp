// SPDX-License-Identifier: GPL-3.0-or-later
// CSV text of pairs, and its reading.
#include "csv_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "code_page.h"

namespace fenk::convert {

namespace {

// The longest line read; a longer one is refused, so that a file without line ends
// costs no more memory than one with them.
constexpr std::size_t kLineBytesMax = 65536;
// How many lines of numbers are looked at before the columns are told apart.
constexpr std::size_t kLookaheadLines = 16;

std::string lower(std::string_view t) {
  std::string out(t);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool endsWith(std::string_view t, std::string_view tail) {
  return t.size() >= tail.size() && t.substr(t.size() - tail.size()) == tail;
}

std::string_view withoutBlanks(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// A field's text: without the blanks around it and without its quotes.
std::string_view unquoted(std::string_view t) {
  t = withoutBlanks(t);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

// The fields of a line; empty fields at its end (a trailing separator) are none.
std::vector<std::string_view> splitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i == line.size() || (line[i] == separator && !quoted)) {
      fields.push_back(unquoted(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}

// A number field: a decimal with an optional sign and exponent ("inf" too), with a
// point or one comma as its decimal sign (as spreadsheets of many locales write it; a
// comma inside a comma-separated line comes quoted). Both a comma and a point, or two
// commas, are no number.
std::optional<double> number(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::string pointed;
  if (t.find(',') != std::string_view::npos) {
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

bool allNumbers(const std::vector<std::string_view>& fields) {
  return !fields.empty() && std::all_of(fields.begin(), fields.end(),
                                        [](std::string_view f) { return number(f).has_value(); });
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

// ---- units

enum class UnitKind { None, Time, Volts, Counts, Other };

struct Unit {
  UnitKind kind = UnitKind::None;
  double scale = 1;  // seconds or volts per unit
};

// A unit word ("ms", "µs", "V", "mV DC", "raw"), in any case; None for a word that is
// no unit. Other is a unit of another quantity (A, Hz, %), which a units row may hold.
Unit unitOf(std::string_view word) {
  std::string u = lower(withoutBlanks(word));
  for (const char* micro : {"\xC2\xB5", "\xCE\xBC"})  // MICRO SIGN, GREEK SMALL LETTER MU
    if (u.rfind(micro, 0) == 0) u.replace(0, 2, "u");
  for (const char* kind : {" dc", " ac", " rms"})
    if (endsWith(u, kind)) u.resize(u.size() - std::strlen(kind));
  static const struct {
    const char* name;
    UnitKind kind;
    double scale;
  } units[] = {
      {"s", UnitKind::Time, 1},
      {"sec", UnitKind::Time, 1},
      {"second", UnitKind::Time, 1},
      {"seconds", UnitKind::Time, 1},
      {"ms", UnitKind::Time, 1e-3},
      {"msec", UnitKind::Time, 1e-3},
      {"millisecond", UnitKind::Time, 1e-3},
      {"milliseconds", UnitKind::Time, 1e-3},
      {"us", UnitKind::Time, 1e-6},
      {"usec", UnitKind::Time, 1e-6},
      {"microsecond", UnitKind::Time, 1e-6},
      {"microseconds", UnitKind::Time, 1e-6},
      {"ns", UnitKind::Time, 1e-9},
      {"nsec", UnitKind::Time, 1e-9},
      {"nanosecond", UnitKind::Time, 1e-9},
      {"nanoseconds", UnitKind::Time, 1e-9},
      {"v", UnitKind::Volts, 1},
      {"volt", UnitKind::Volts, 1},
      {"volts", UnitKind::Volts, 1},
      {"mv", UnitKind::Volts, 1e-3},
      {"millivolt", UnitKind::Volts, 1e-3},
      {"millivolts", UnitKind::Volts, 1e-3},
      {"uv", UnitKind::Volts, 1e-6},
      {"microvolt", UnitKind::Volts, 1e-6},
      {"microvolts", UnitKind::Volts, 1e-6},
      {"kv", UnitKind::Volts, 1e3},
      {"raw", UnitKind::Counts, 1},
      {"counts", UnitKind::Counts, 1},
      {"a", UnitKind::Other, 1},
      {"ma", UnitKind::Other, 1},
      {"ua", UnitKind::Other, 1},
      {"w", UnitKind::Other, 1},
      {"hz", UnitKind::Other, 1},
      {"%", UnitKind::Other, 1},
      {"db", UnitKind::Other, 1},
      {"dbv", UnitKind::Other, 1},
      {"\xC2\xB0"
       "c",
       UnitKind::Other, 1},
  };
  for (const auto& unit : units)
    if (u == unit.name) return {unit.kind, unit.scale};
  return {};
}

// The unit a column's name carries: in the brackets at its end ("Zeit [ms]",
// "Channel 1 (V)"), after its last "/" ("t/ms") or "_" ("ch1_V"), or the name itself
// ("microseconds", "V DC").
Unit unitOfName(std::string_view name) {
  name = withoutBlanks(name);
  if (!name.empty() && (name.back() == ')' || name.back() == ']')) {
    const std::size_t open = name.find_last_of(name.back() == ')' ? '(' : '[');
    if (open != std::string_view::npos)
      return unitOf(name.substr(open + 1, name.size() - open - 2));
  }
  for (const char mark : {'/', '_'})
    if (const std::size_t at = name.find_last_of(mark); at != std::string_view::npos)
      return unitOf(name.substr(at + 1));
  return unitOf(name);
}

// A units row: every field a unit alone ("s", "mV"), perhaps in brackets ("[s]"), or
// empty, one at least.
bool isUnitsRow(const std::vector<std::string>& fields) {
  bool any = false;
  for (std::string_view f : fields) {
    if (f.size() >= 2 &&
        ((f.front() == '[' && f.back() == ']') || (f.front() == '(' && f.back() == ')')))
      f = f.substr(1, f.size() - 2);
    if (f.empty()) continue;
    if (unitOf(f).kind == UnitKind::None) return false;
    any = true;
  }
  return any;
}

// What a name beginning with "t" or "time" says of a time: nullopt for another name,
// else the unit after it ("time_ms", "Time (us)", "t [ns]"; seconds without one),
// None when that is no unit of time ("Time (min)", "timestamp").
std::optional<Unit> timeNameOf(std::string_view name) {
  const std::string n = lower(withoutBlanks(name));
  std::string rest;
  if (n.rfind("time", 0) == 0) {
    rest = n.substr(4);
  } else if (n == "t" || (n.size() > 1 && n[0] == 't' && std::strchr("_ /([", n[1]))) {
    rest = n.substr(1);
  } else {
    return std::nullopt;
  }
  while (!rest.empty() && std::strchr("_ /([-", rest.front())) rest.erase(0, 1);
  while (!rest.empty() && std::strchr(" )]", rest.back())) rest.pop_back();
  if (rest.empty()) return Unit{UnitKind::Time, 1};
  const Unit unit = unitOf(rest);
  return unit.kind == UnitKind::Time ? unit : Unit{};
}

// The rate of a comment "; Samplerate: 500 kHz" (sigrok-cli) or "#Sample rate:
// 1e+06Hz" (WaveForms); nullopt for another comment.
std::optional<double> commentRate(std::string_view comment) {
  comment.remove_prefix(1);
  const std::string c = lower(withoutBlanks(comment));
  std::string rest;
  for (const char* key : {"samplerate:", "sample rate:"})
    if (c.rfind(key, 0) == 0) rest = c.substr(std::strlen(key));
  if (rest.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(rest.c_str(), &end);
  if (end == rest.c_str()) return std::nullopt;
  const std::string unit(withoutBlanks(end));
  const double scale = unit == "hz" || unit.empty() ? 1
                       : unit == "khz"              ? 1e3
                       : unit == "mhz"              ? 1e6
                       : unit == "ghz"              ? 1e9
                                                    : 0;
  if (scale == 0 || !(value > 0) || !std::isfinite(value * scale)) return std::nullopt;
  return value * scale;
}

// Whether values rise by an even step, as a time column does; `strictly` is set when
// they rise at every step, evenly or not.
bool risesEvenly(const std::vector<double>& v, bool& strictly) {
  strictly = v.size() >= 3;
  for (std::size_t k = 1; k < v.size(); ++k) strictly = strictly && v[k] > v[k - 1];
  if (!strictly) return false;
  const double step = (v.back() - v.front()) / static_cast<double>(v.size() - 1);
  if (!(step > 0) || !std::isfinite(step)) return false;
  for (std::size_t k = 1; k < v.size(); ++k)
    if (std::abs(v[k] - (v.front() + static_cast<double>(k) * step)) > step / 2) return false;
  return true;
}

// The rate of the times taken: the mean step, with warnings when it is uneven or does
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

std::string quoted(std::string_view t) {
  return "\"" + std::string(t) + "\"";
}

// ---- the reader

// Takes the text line by line: the lines before the data (comments, titles, header,
// units), up to kLookaheadLines lines of numbers kept until the columns are told
// apart, then each line of numbers as it comes, until the part is complete.
class CsvReader {
 public:
  CsvReader(const CsvChoices& choices, const std::string& source,
            std::vector<std::string>& warnings)
      : choices_(choices), source_(source), warnings_(warnings) {}

  // The next piece of the text; false once no later piece is wanted.
  bool feed(std::string_view piece);
  // The channel read, after the last piece.
  std::optional<Analog> finish(std::string& error);

 private:
  enum class Phase { Preamble, Lookahead, Data, Tektronix };
  struct KeptLine {
    std::string text;
    std::size_t number = 0;
  };

  bool line(std::string_view text);
  bool preambleLine(std::string_view text);
  bool tektronixLine(std::string_view text);
  bool dataLine(std::string_view text, std::size_t number);
  // Tells the columns apart from the header, the units row and the lines kept, then
  // reads the lines kept.
  bool startData();
  bool chooseColumns();
  bool fail(std::size_t lineNumber, std::optional<std::size_t> column, const std::string& why);
  // No later line is wanted: an error, or the part is complete.
  bool done() const { return over_ || (taker_ && taker_->stopped()); }

  const CsvChoices& choices_;
  const std::string& source_;
  std::vector<std::string>& warnings_;
  std::string error_;
  bool over_ = false;

  // The splitting into lines.
  std::string partial_;
  bool afterCr_ = false;
  bool started_ = false;
  std::size_t lineNumber_ = 0;

  Phase phase_ = Phase::Preamble;
  char separator_ = 0;
  std::optional<double> statedRate_;
  std::optional<KeptLine> before_, beforeThat_;  // the last two lines before the data
  std::vector<KeptLine> kept_;

  // The columns.
  bool header_ = false;
  std::size_t headerLine_ = 0;
  std::vector<std::string> names_, units_;
  std::optional<std::size_t> timeColumn_;
  double timeScale_ = 1;
  std::size_t valueColumn_ = 0;
  std::size_t channels_ = 0;
  std::string channelName_;
  double valueScale_ = 1;
  bool counts_ = false;
  bool logic_ = false;

  // The part.
  std::optional<PartTaker> taker_;
  bool byTime_ = false;
  std::optional<double> firstTime_;
  std::vector<double> values_, times_;
};

bool CsvReader::fail(std::size_t lineNumber, std::optional<std::size_t> column,
                     const std::string& why) {
  error_ = "line " + std::to_string(lineNumber) +
           (column ? ", column " + std::to_string(*column + 1) : std::string()) + ": " + why;
  over_ = true;
  return false;
}

bool CsvReader::feed(std::string_view piece) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (!started_) {
    started_ = true;
    if (piece.substr(0, kByteOrderMark.size()) == kByteOrderMark)
      piece.remove_prefix(kByteOrderMark.size());
  }
  while (!piece.empty() && !done()) {
    if (afterCr_) {
      afterCr_ = false;
      if (piece.front() == '\n') {
        piece.remove_prefix(1);
        continue;
      }
    }
    const std::size_t end = piece.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      partial_.append(piece);
      if (partial_.size() > kLineBytesMax)
        return fail(lineNumber_ + 1, std::nullopt,
                    "longer than " + std::to_string(kLineBytesMax) + " bytes");
      return true;
    }
    afterCr_ = piece[end] == '\r';
    if (partial_.empty()) {
      line(piece.substr(0, end));
    } else {
      partial_.append(piece.substr(0, end));
      line(partial_);
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
  return !done();
}

bool CsvReader::line(std::string_view text) {
  ++lineNumber_;
  if (done()) return false;
  if (text.size() > kLineBytesMax)
    return fail(lineNumber_, std::nullopt,
                "longer than " + std::to_string(kLineBytesMax) + " bytes");
  const std::string_view content = withoutBlanks(text);
  // Excel's first line "sep=;", also quoted.
  if (lineNumber_ == 1) {
    const std::string_view head = text.substr(text.substr(0, 1) == "\"" ? 1 : 0);
    if (lower(head.substr(0, 4)) == "sep=") {
      if (head.size() >= 5) separator_ = head[4];
      return true;
    }
  }
  if (content.empty()) return true;
  if (content.front() == '#' || content.front() == ';') {
    if (phase_ == Phase::Preamble)
      if (const auto rate = commentRate(content)) statedRate_ = rate;
    return true;
  }
  switch (phase_) {
    case Phase::Preamble:
      return preambleLine(text);
    case Phase::Lookahead:
      kept_.push_back({std::string(text), lineNumber_});
      return kept_.size() < kLookaheadLines || startData();
    case Phase::Data:
      return dataLine(text, lineNumber_);
    case Phase::Tektronix:
      return tektronixLine(text);
  }
  return false;
}

bool CsvReader::preambleLine(std::string_view text) {
  if (!before_) {
    // Tektronix's five columns: settings, then time and value, on every line.
    const auto fields = splitFields(text, separator_ ? separator_ : ',');
    if (fields.size() >= 5 && lower(fields[0]) == "record length" && number(fields[3]) &&
        number(fields[4])) {
      phase_ = Phase::Tektronix;
      separator_ = separator_ ? separator_ : ',';
      timeColumn_ = 3;
      valueColumn_ = 4;
      channels_ = 1;
      if (choices_.input.channel && choices_.input.channel->number > 1) {
        error_ = "it holds 1 column of values, no channel " +
                 std::to_string(choices_.input.channel->number);
        over_ = true;
        return false;
      }
      byTime_ = choices_.input.part.timed();
      taker_.emplace(choices_.input.part, std::nullopt);
      return tektronixLine(text);
    }
  }
  const char separator = separator_ ? separator_ : separatorOf(text);
  if (allNumbers(splitFields(text, separator))) {
    separator_ = separator;
    phase_ = Phase::Lookahead;
    kept_.push_back({std::string(text), lineNumber_});
    return true;
  }
  beforeThat_ = std::move(before_);
  before_ = KeptLine{std::string(text), lineNumber_};
  return true;
}

bool CsvReader::tektronixLine(std::string_view text) {
  const auto fields = splitFields(text, separator_);
  if (fields.size() >= 2) {
    const std::string label = lower(fields[0]);
    const std::string_view value = fields[1];
    if (label == "sample interval") {
      const auto interval = number(value);
      if (interval && *interval > 0 && std::isfinite(1 / *interval)) statedRate_ = 1 / *interval;
    } else if (label == "source") {
      channelName_ = textAsUtf8(value);
    } else if (label == "vertical units") {
      const Unit unit = unitOf(value);
      valueScale_ = unit.kind == UnitKind::Volts ? unit.scale : 1;
    } else if (label == "horizontal units" && unitOf(value).kind != UnitKind::Time) {
      return fail(lineNumber_, 1,
                  "its horizontal unit is " + quoted(textAsUtf8(value)) + ", no unit of time");
    }
  }
  return dataLine(text, lineNumber_);
}

bool CsvReader::chooseColumns() {
  const std::size_t count = splitFields(kept_.front().text, separator_).size();
  // The header, and the units row under it.
  const auto fieldsOf = [&](const KeptLine& k) {
    const std::string text = textAsUtf8(k.text);
    const auto fields = splitFields(text, separator_);
    return std::vector<std::string>(fields.begin(), fields.end());
  };
  if (before_) {
    names_ = fieldsOf(*before_);
    headerLine_ = before_->number;
    if (names_.size() == count && beforeThat_ && isUnitsRow(names_)) {
      std::vector<std::string> above = fieldsOf(*beforeThat_);
      if (above.size() == count) {
        units_ = std::move(names_);
        names_ = std::move(above);
        headerLine_ = beforeThat_->number;
      }
    }
    header_ = names_.size() == count;
  }
  if (!header_) names_.clear();
  units_.resize(count);

  // What each column holds.
  enum class Holds { Time, Values, Logic };
  std::vector<Holds> holds(count, Holds::Values);
  std::vector<Unit> unit(count);
  std::optional<std::size_t> unitless;  // a first column with no unit, when it may be the time
  if (header_) {
    for (std::size_t c = 0; c < count; ++c) {
      unit[c] = units_[c].empty() ? unitOfName(names_[c]) : unitOfName(units_[c]);
      const auto timeName = timeNameOf(names_[c]);
      if (units_[c].empty() && timeName) {
        if (timeName->kind != UnitKind::Time)
          return fail(headerLine_, c,
                      "the time column " + quoted(names_[c]) +
                          " has a unit fenk-convert does not know (s, ms, us or ns)");
        unit[c] = *timeName;
      }
      if (lower(names_[c]) == "logic") {
        holds[c] = Holds::Logic;
      } else if (unit[c].kind == UnitKind::Time && !timeColumn_) {
        holds[c] = Holds::Time;
        timeColumn_ = c;
        timeScale_ = unit[c].scale;
      }
    }
    if (!timeColumn_ && unit[0].kind == UnitKind::None && holds[0] == Holds::Values) unitless = 0;
  } else if (count >= 2) {
    holds[0] = Holds::Time;
    timeColumn_ = 0;
  }

  // A first column with no unit over another column is the time when it rises evenly.
  const auto valuesBeside = [&] {
    return std::count(holds.begin() + 1, holds.end(), Holds::Values) > 0;
  };
  if (unitless && valuesBeside()) {
    std::vector<double> first;
    for (const KeptLine& k : kept_) {
      const auto fields = splitFields(k.text, separator_);
      first.push_back(fields.empty() ? NAN : number(fields.front()).value_or(NAN));
    }
    bool strictly = false;
    if (risesEvenly(first, strictly)) {
      holds[0] = Holds::Time;
      timeColumn_ = 0;
      warnings_.push_back(source_ + ": its first column, " + quoted(names_[0]) +
                          ", names no unit and rises evenly: it is taken as the time, in "
                          "seconds (a unit in its name, as in \"" +
                          names_[0] + " [ms]\", gives another)");
    } else if (strictly) {
      return fail(headerLine_, 0,
                  quoted(names_[0]) +
                      " rises as a time does, but unevenly, and names no unit: name its unit "
                      "(\"" +
                      names_[0] + " [s]\") to read it as the time, or give the values alone");
    }
  }

  // The channels: the columns of values, else the logic ones.
  std::vector<std::size_t> channels;
  for (std::size_t c = 0; c < count; ++c)
    if (holds[c] == Holds::Values) channels.push_back(c);
  if (channels.empty())
    for (std::size_t c = 0; c < count; ++c)
      if (holds[c] == Holds::Logic) channels.push_back(c);
  if (channels.empty())
    return fail(headerLine_, std::nullopt,
                timeColumn_ ? "no column of values beside the time" : "no column of values");
  channels_ = channels.size();
  std::optional<std::size_t> chosen;
  if (const auto& wanted = choices_.input.channel; wanted && !wanted->name.empty()) {
    for (std::size_t c = 0; c < count && !chosen; ++c)
      if (header_ && holds[c] != Holds::Time && names_[c] == wanted->name) chosen = c;
    for (std::size_t c = 0; c < count && !chosen; ++c)
      if (header_ && holds[c] != Holds::Time && lower(names_[c]) == lower(wanted->name)) chosen = c;
    if (!chosen) {
      error_ = "it has no column named " + quoted(wanted->name);
      over_ = true;
      return false;
    }
  } else {
    const std::size_t number = wanted ? wanted->number : 1;
    if (number > channels.size()) {
      error_ = "it holds " + std::to_string(channels.size()) +
               (holds[channels.front()] == Holds::Logic ? " logic columns" : " columns of values") +
               ", no channel " + std::to_string(number);
      over_ = true;
      return false;
    }
    chosen = channels[number - 1];
  }
  valueColumn_ = *chosen;
  logic_ = holds[valueColumn_] == Holds::Logic;
  if (header_) channelName_ = names_[valueColumn_];
  counts_ = choices_.counts || logic_ || unit[valueColumn_].kind == UnitKind::Counts ||
            endsWith(lower(channelName_), "_raw");
  if (unit[valueColumn_].kind == UnitKind::Volts) valueScale_ = unit[valueColumn_].scale;
  return true;
}

bool CsvReader::startData() {
  if (!chooseColumns()) return false;
  phase_ = Phase::Data;
  const PartChoice& part = choices_.input.part;
  if (statedRate_) {
    taker_.emplace(part, statedRate_);
  } else if (timeColumn_) {
    // A part by the times; the whole, by index (the times may fall or repeat).
    byTime_ = part.timed();
    taker_.emplace(part, std::nullopt);
  } else {
    if (part.timed()) {
      error_ =
          "it has no time base (no time column, no sample rate): --start and --length "
          "need one";
      over_ = true;
      return false;
    }
    taker_.emplace(part, std::nullopt);
  }
  std::vector<KeptLine> kept = std::move(kept_);
  for (const KeptLine& k : kept)
    if (!dataLine(k.text, k.number)) return false;
  return true;
}

bool CsvReader::dataLine(std::string_view text, std::size_t lineNumber) {
  // Values before the part, by index, are passed over unread.
  if (!byTime_) {
    const PartTaker::Verdict v = taker_->next();
    if (v == PartTaker::Verdict::Stop) return false;
    if (v == PartTaker::Verdict::Skip) return true;
  }
  const auto fields = splitFields(text, separator_);
  const std::size_t needed = std::max(valueColumn_, timeColumn_.value_or(0)) + 1;
  if (fields.size() < needed)
    return fail(lineNumber, std::nullopt, "it has no column " + std::to_string(needed));
  if (timeColumn_) {
    const auto time = number(fields[*timeColumn_]);
    if (!time || !std::isfinite(*time))
      return fail(lineNumber, *timeColumn_, quoted(fields[*timeColumn_]) + " is no number");
    const double t = *time * timeScale_;
    if (!firstTime_) firstTime_ = t;
    if (byTime_) {
      const PartTaker::Verdict v = taker_->nextAt(t - *firstTime_);
      if (v == PartTaker::Verdict::Stop) return false;
      if (v == PartTaker::Verdict::Skip) return true;
    } else {
      taker_->noteTime(t - *firstTime_);
    }
    times_.push_back(t);
  }
  const auto value = number(fields[valueColumn_]);
  if (!value || std::isnan(*value))
    return fail(lineNumber, valueColumn_, quoted(fields[valueColumn_]) + " is no number");
  if (logic_ && *value != 0 && *value != 1)
    return fail(lineNumber, valueColumn_,
                quoted(fields[valueColumn_]) + " is no logic level (0 or 1)");
  values_.push_back(logic_ ? *value * 255 : *value);
  return true;
}

std::optional<Analog> CsvReader::finish(std::string& error) {
  if (!done() && !partial_.empty()) {
    line(partial_);
    partial_.clear();
  }
  if (!over_ && phase_ == Phase::Preamble && error_.empty()) {
    // No line of numbers: a last line that holds some is a line of data gone wrong.
    if (before_) {
      const auto fields =
          splitFields(before_->text, separator_ ? separator_ : separatorOf(before_->text));
      const auto bad =
          std::find_if(fields.begin(), fields.end(), [](std::string_view f) { return !number(f); });
      if (bad != fields.end() && std::any_of(fields.begin(), fields.end(), [](std::string_view f) {
            return number(f).has_value();
          }))
        fail(before_->number, static_cast<std::size_t>(bad - fields.begin()),
             quoted(textAsUtf8(*bad)) + " is no number");
    }
    if (error_.empty()) error_ = "no values: no line of it is all numbers";
  }
  if (!over_ && phase_ == Phase::Lookahead) startData();
  if (!error_.empty()) {
    error = error_;
    return std::nullopt;
  }
  if (!taker_->finish(source_, error, warnings_)) return std::nullopt;
  if (phase_ == Phase::Tektronix && choices_.input.channel &&
      !choices_.input.channel->name.empty() &&
      lower(choices_.input.channel->name) != lower(channelName_)) {
    error = "it holds one channel, " + quoted(channelName_) + ", no channel " +
            quoted(choices_.input.channel->name);
    return std::nullopt;
  }
  Analog analog;
  analog.counts = counts_;
  analog.logic = logic_;
  analog.channels = channels_;
  analog.channelName = channelName_;
  analog.values = std::move(values_);
  if (!counts_ && valueScale_ != 1)
    for (double& v : analog.values) v *= valueScale_;
  // A stated rate is exact; a time column is rounded to its unit.
  analog.rate_hz = statedRate_ ? statedRate_ : rateOfTimes(times_, source_, warnings_);
  return analog;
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

std::optional<Analog> readCsv(std::string_view text, const CsvChoices& choices, std::string& error,
                              std::vector<std::string>& warnings, const std::string& source) {
  CsvReader reader(choices, source, warnings);
  reader.feed(text);
  return reader.finish(error);
}

std::optional<Analog> readCsvFile(const std::string& path, const CsvChoices& choices,
                                  std::string& error, std::vector<std::string>& warnings) {
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = std::string("cannot read it: ") + (errno ? std::strerror(errno) : "it does not open");
    return std::nullopt;
  }
  CsvReader reader(choices, path, warnings);
  std::vector<char> piece(64 * 1024);
  while (file) {
    file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto n = static_cast<std::size_t>(file.gcount());
    if (n == 0) break;
    if (!reader.feed(std::string_view(piece.data(), n))) break;
  }
  if (file.bad()) {
    error = std::string("cannot read it: ") + std::strerror(errno);
    return std::nullopt;
  }
  return reader.finish(error);
}

}  // namespace fenk::convert
