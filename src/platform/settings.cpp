// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the run-time settings from the environment, by the rows of kSettingRows.
//
// Every setting is read the same way:
//   - unset or empty: the default; except that a path (FENK_KEYS, FENK_FONT,
//     FENK_PORT_LOG, FENK_HOME_FOLDER), which has none, must name a file or folder once
//     set;
//   - a word or a number may have blanks (spaces, tabs) around it, which are ignored;
//   - a number is written in decimal digits, with a point for a fraction where one is
//     allowed; no sign, exponent, hexadecimal or other notation;
//   - a path is taken exactly as it is, blanks included; one of blanks alone is refused.
// A refused value is quoted in the message in the form of diagnostics.h.
#include "platform/settings.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

// One row per setting: name, form, its words (or unit, or value as --help writes it),
// least and most, default, line of --help, and where the value goes.
constexpr SettingRow kRows[] = {
    {"FENK_VIDEO", SettingForm::Word, "window|headless", 0, 0, "window", "",
     [](Settings& s, const SettingValue& v) {
       s.video = v.word == 0 ? Video::Window : Video::Headless;
     }},
    {"FENK_SOUND", SettingForm::Word, "on|off", 0, 0, "on", "",
     [](Settings& s, const SettingValue& v) { s.sound = v.word == 0; }},
    {"FENK_KEYS", SettingForm::Path, "FILE", 0, 0, "", "a key script",
     [](Settings& s, const SettingValue& v) { s.keysPath = v.text; }},
    {"FENK_KEYS_TIMEOUT", SettingForm::Decimal, "seconds", 0.1, 1e6, "10",
     "how long a headless run waits for a key (10)",
     [](Settings& s, const SettingValue& v) { s.keysTimeout_s = v.number; }},
    {"FENK_FONT", SettingForm::Path, "FILE", 0, 0, "", "a PSF font of 8 x 8 glyphs",
     [](Settings& s, const SettingValue& v) { s.fontPath = v.text; }},
    {"FENK_SCALE", SettingForm::Whole, "", 1, 16, "",
     "window scale (default: the largest that fits)",
     [](Settings& s, const SettingValue& v) { s.scale = static_cast<int>(v.number); }},
    {"FENK_ASPECT", SettingForm::Word, "4:3", 0, 0, "",
     "the picture in the shape of an EGA monitor",
     [](Settings& s, const SettingValue&) { s.aspect = Aspect::FourByThree; }},
    {"FENK_PORT", SettingForm::Text, "sim|auto|DEVICE|BASE=DEVICE,...", 0, 0, "sim",
     "the parallel port (sim: simulated)",
     [](Settings& s, const SettingValue& v) { s.port = v.text; }},
    {"FENK_PORT_LOG", SettingForm::Path, "FILE", 0, 0, "", "a record of every port access",
     [](Settings& s, const SettingValue& v) { s.portLog = v.text; }},
    {"FENK_LPT1", SettingForm::Route, "FILE|DEVICE|'|COMMAND'", 0, 0, "", "where printer jobs go",
     [](Settings& s, const SettingValue& v) { s.lpt[0] = v.text; }},
    {"FENK_LPT2", SettingForm::Route, "FILE|DEVICE|'|COMMAND'", 0, 0, "", "where printer jobs go",
     [](Settings& s, const SettingValue& v) { s.lpt[1] = v.text; }},
    {"FENK_LPT3", SettingForm::Route, "FILE|DEVICE|'|COMMAND'", 0, 0, "", "where printer jobs go",
     [](Settings& s, const SettingValue& v) { s.lpt[2] = v.text; }},
    {"FENK_HOME_FOLDER", SettingForm::Path, "FOLDER", 0, 0, "",
     "the folder to work in, made on first use",
     [](Settings& s, const SettingValue& v) { s.homeFolder = v.text; }},
};

// The column --help's lines of help start after, and the least room before them.
constexpr std::size_t kHelpColumn = 30;
constexpr std::size_t kHelpGap = 4;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
  return v;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number: digits, or digits with a point and more digits, either side of
// the point may be empty but not both. Up to 30 digits.
std::optional<double> decimalNumber(std::string_view v) {
  if (v.empty() || v.size() > 30) return std::nullopt;
  double whole = 0, scale = 1;
  bool point = false, digits = false;
  for (char c : v) {
    if (c == '.' && !point) {
      point = true;
    } else if (isDigit(c)) {
      digits = true;
      if (point) {
        scale /= 10;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return whole;
}

// A whole number: up to 9 digits.
std::optional<double> wholeNumber(std::string_view v) {
  if (v.empty() || v.size() > 9) return std::nullopt;
  long n = 0;
  for (char c : v) {
    if (!isDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return static_cast<double>(n);
}

// The words of a Word row.
std::vector<std::string_view> wordsOf(const SettingRow& row) {
  std::vector<std::string_view> words;
  std::string_view rest = row.value;
  for (;;) {
    const std::size_t bar = rest.find('|');
    words.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) return words;
    rest.remove_prefix(bar + 1);
  }
}

// A bound of a range as written: 0.1, 16, 1000000.
std::string numberText(double n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", n);
  std::string text = buf;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// What a refused value of the row should have been: "window or headless", "4:3 or
// unset", "a whole number from 1 to 16".
std::string rule(const SettingRow& row) {
  const std::string range = " from " + numberText(row.least) + " to " + numberText(row.most);
  switch (row.form) {
    case SettingForm::Word: {
      const std::vector<std::string_view> words = wordsOf(row);
      if (words.size() == 1) return std::string(words[0]) + " or unset";
      std::string text;
      for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
      return text;
    }
    case SettingForm::Decimal:
      return "a decimal number of " + std::string(row.value) + range;
    case SettingForm::Whole:
      return "a whole number" + range;
    default:
      return "";
  }
}

std::string refusal(const SettingRow& row, std::string_view value) {
  return std::string(row.name) + " must be " + rule(row) + ", not " + quotedValue(value);
}

// Reads one row's variable into `s`; false with the message for a bad value.
bool readRow(const SettingRow& row, Settings& s, std::string& error) {
  const char* set = std::getenv(row.name);
  const std::string_view text = set ? set : "";
  SettingValue value{text};
  switch (row.form) {
    case SettingForm::Path:
      if (set && trimmed(text).empty()) {
        error = std::string(row.name) + " is set but names nothing (" + quotedValue(text) + ")";
        return false;
      }
      row.apply(s, value);
      return true;
    case SettingForm::Route:
      if (!text.empty() && trimmed(text).empty()) {
        error = std::string(row.name) + " is set but names no route (" + quotedValue(text) + ")";
        return false;
      }
      row.apply(s, value);
      return true;
    default:
      break;
  }
  if (text.empty()) return true;
  if (row.form == SettingForm::Word) {
    const std::vector<std::string_view> words = wordsOf(row);
    while (value.word < words.size() && words[value.word] != trimmed(text)) ++value.word;
    if (value.word == words.size()) {
      error = refusal(row, text);
      return false;
    }
  } else if (row.form == SettingForm::Decimal || row.form == SettingForm::Whole) {
    const std::optional<double> n = row.form == SettingForm::Decimal ? decimalNumber(trimmed(text))
                                                                     : wholeNumber(trimmed(text));
    if (!n || *n < row.least || *n > row.most) {
      error = refusal(row, text);
      return false;
    }
    value.number = *n;
  }
  row.apply(s, value);
  return true;
}

}  // namespace

const std::span<const SettingRow> kSettingRows{kRows};

bool readSettings(Settings& s, std::string& error) {
  for (const SettingRow& row : kSettingRows)
    if (!readRow(row, s, error)) return false;
  return true;
}

std::string shownSettingValue(const SettingRow& row) {
  switch (row.form) {
    case SettingForm::Whole:
      return numberText(row.least) + ".." + numberText(row.most);
    case SettingForm::Decimal: {
      std::string unit = row.value;
      for (char& c : unit)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      return unit;
    }
    default:
      return row.value;
  }
}

std::string settingsHelp() {
  struct Entry {
    std::string left;  // NAME=VALUE
    std::string help;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < kSettingRows.size();) {
    const SettingRow& first = kSettingRows[i];
    std::size_t last = i;
    while (*first.help && last + 1 < kSettingRows.size() &&
           std::string_view(kSettingRows[last + 1].help) == first.help &&
           shownSettingValue(kSettingRows[last + 1]) == shownSettingValue(first))
      ++last;
    std::string name = first.name;
    if (last > i) name += std::string("..") + kSettingRows[last].name;
    entries.push_back({name + "=" + shownSettingValue(first), first.help});
    i = last + 1;
  }
  const auto padded = [](const std::string& left) {
    return left +
           std::string(left.size() + kHelpGap > kHelpColumn ? kHelpGap : kHelpColumn - left.size(),
                       ' ');
  };
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += "  ";
    if (!entries[i].help.empty()) {
      text += padded(entries[i].left) + entries[i].help;
    } else if (i + 1 < entries.size() && entries[i + 1].help.empty()) {
      text += padded(entries[i].left) + entries[i + 1].left;
      ++i;
    } else {
      text += entries[i].left;
    }
    text += '\n';
  }
  return text;
}

}  // namespace fenk::platform
