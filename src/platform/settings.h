// SPDX-License-Identifier: GPL-3.0-or-later
// Settings: every run-time setting, read once from the environment at start-up.
// kSettingRows is the one list of them, with the form, range and default of each and
// its line of --help; fenk(1) gives the same list in words, and a test holds it to
// this one.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace fenk::platform {

// FENK_VIDEO: a window, or no window at all (the headless screen).
enum class Video { Window, Headless };
// FENK_ASPECT: the page's pixels shown square (unset), or the picture stretched to 4:3.
enum class Aspect { SquarePixels, FourByThree };

// Member initialisers are the defaults, the ones kSettingRows states.
struct Settings {
  Video video = Video::Window;           // FENK_VIDEO: window | headless
  bool sound = true;                     // FENK_SOUND: on | off
  std::string keysPath;                  // FENK_KEYS: key script
  double keysTimeout_s = 10.0;           // FENK_KEYS_TIMEOUT: 0 < seconds <= 1000000
  std::string fontPath;                  // FENK_FONT: a PSF font instead of the built-in one
  int scale = 0;                         // FENK_SCALE: window scale, 0 = largest that fits
  Aspect aspect = Aspect::SquarePixels;  // FENK_ASPECT: unset or 4:3
  std::string port = "sim";              // FENK_PORT
  std::string portLog;                   // FENK_PORT_LOG
  std::array<std::string, 3> lpt;        // FENK_LPT1 … FENK_LPT3
  std::string homeFolder;                // FENK_HOME_FOLDER: the work folder ("": the current one)

  bool operator==(const Settings&) const = default;
};

// How a setting's value is written. Unset or empty, a setting keeps its default, except
// a path, which once set must name something. Blanks (spaces, tabs) around a word or a
// number are ignored; a path or a text is taken as it is.
enum class SettingForm {
  Word,     // one of the row's words
  Decimal,  // decimal digits with a point for a fraction, from least to most
  Whole,    // decimal digits, from least to most
  Path,     // a file or a folder; blanks alone name nothing and are refused
  Route,    // a printer route; empty is the default one, blanks alone are refused
  Text,     // anything, checked where it is used
};

// A value as the reader took it, for a row's apply.
struct SettingValue {
  std::string_view text;  // as it was set
  std::size_t word = 0;   // Word: which of the row's words
  double number = 0;      // Decimal, Whole
};

struct SettingRow {
  const char* name;
  SettingForm form;
  // Word: the words, '|' between them ("window|headless"); Decimal: the unit ("seconds");
  // otherwise what --help writes for the value ("FILE").
  const char* value;
  double least, most;        // Decimal, Whole: the range, both ends allowed
  const char* defaultValue;  // the default, as it would be set; "" for none of that form
  const char* help;          // its line of --help; "" when NAME=VALUE says it all
  void (*apply)(Settings&, const SettingValue&);
};

// Every setting, in the order they are read (the first refusal is the one reported),
// listed by --help and described by fenk(1). Rows in a run with the same value and
// help are one line of --help ("FENK_LPT1..FENK_LPT3").
extern const std::span<const SettingRow> kSettingRows;

// Reads the settings from the environment; on a bad value, returns false with a message.
bool readSettings(Settings& settings, std::string& error);

// How --help writes the row's value: the words, "1..16", the unit in capitals, or the
// row's own text.
std::string shownSettingValue(const SettingRow& row);
// The settings' part of --help: two spaces, NAME=VALUE, and the help from column 33
// (or four spaces after a longer one); two rows without help share a line.
std::string settingsHelp();

}  // namespace fenk::platform
