// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time settings from the environment: defaults, accepted values and refusals.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fenk::platform {
namespace {

// Sets one variable over an otherwise empty FENK_* environment.
class Environment {
 public:
  // Clearing the variables here keeps a value exported in the developer's shell from reaching
  // readSettings. The names come from kSettingRows, so a variable has to be in that table to be
  // cleared.
  Environment() {
    for (const SettingRow& row : kSettingRows) unsetenv(row.name);
  }
  // The variables are removed, not put back to what they held before, so a test leaves nothing for
  // the next one in the same process.
  ~Environment() {
    for (const SettingRow& row : kSettingRows) unsetenv(row.name);
  }
  // The last argument makes setenv replace an existing value. setenv copies both strings, so a
  // caller may pass the c_str() of a temporary.
  void set(const char* name, const char* value) { setenv(name, value, 1); }
};

TEST(Settings, DefaultsWithNothingSet) {
  Environment env;
  Settings s;
  std::string error;
  ASSERT_TRUE(readSettings(s, error)) << error;
  EXPECT_EQ(s.video, Video::Window);
  EXPECT_EQ(s.aspect, Aspect::SquarePixels);
  EXPECT_TRUE(s.sound);
  EXPECT_EQ(s.keysPath, "");
  EXPECT_EQ(s.keysTimeout_s, 10.0);
  // Zero stands apart from what the variable accepts, since FENK_SCALE=0 is refused below; it can
  // only mean that no scale was given.
  EXPECT_EQ(s.scale, 0);
  EXPECT_EQ(s.port, "sim");
}

// Each value differs from the default checked above, so a variable that went unread would leave
// its default behind and fail here.
TEST(Settings, AcceptedValues) {
  Environment env;
  env.set("FENK_VIDEO", "headless");
  env.set("FENK_SOUND", "off");
  env.set("FENK_KEYS", "k");
  env.set("FENK_KEYS_TIMEOUT", "2.5");
  env.set("FENK_SCALE", "3");
  env.set("FENK_ASPECT", "4:3");
  env.set("FENK_LPT2", "out.prn");
  Settings s;
  std::string error;
  ASSERT_TRUE(readSettings(s, error)) << error;
  EXPECT_EQ(s.video, Video::Headless);
  EXPECT_FALSE(s.sound);
  EXPECT_EQ(s.keysPath, "k");
  EXPECT_EQ(s.keysTimeout_s, 2.5);
  EXPECT_EQ(s.scale, 3);
  EXPECT_EQ(s.aspect, Aspect::FourByThree);
  // Routes are indexed from zero while the devices count from one: FENK_LPT2 lands in lpt[1].
  EXPECT_EQ(s.lpt[1], "out.prn");
}

// One bad variable is set at a time, so the refusal can have only one cause. "5s" and "2x" begin
// with good numbers, which shows that the whole text must be a number and not just its start.
TEST(Settings, BadValuesAreRefusedNamingTheVariable) {
  const std::pair<const char*, const char*> cases[] = {
      {"FENK_VIDEO", "sdl"},        {"FENK_SOUND", "yes"},        {"FENK_KEYS_TIMEOUT", "0"},
      {"FENK_KEYS_TIMEOUT", "-1"},  {"FENK_KEYS_TIMEOUT", "5s"},  {"FENK_KEYS_TIMEOUT", "inf"},
      {"FENK_KEYS_TIMEOUT", "nan"}, {"FENK_KEYS_TIMEOUT", "1e7"}, {"FENK_SCALE", "0"},
      {"FENK_SCALE", "17"},         {"FENK_SCALE", "2x"},         {"FENK_ASPECT", "16:9"},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    // Built inside the loop, so the bad value of the previous pass is gone before the next is set;
    // otherwise the message could name the wrong variable.
    Environment env;
    env.set(name, value);
    Settings s;
    std::string error;
    EXPECT_FALSE(readSettings(s, error));
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find(value), std::string::npos) << error;
  }
}

// The timeout changes from pass to pass, while a scale and a video word with blanks around them go
// along each time to show that trimming is not special to one kind of setting.
TEST(Settings, NumbersAreDecimalWithBlanksAroundThemIgnored) {
  struct Case {
    const char* name;
    const char* value;
    double timeout_s;
  };
  const Case accepted[] = {
      {"blanks around", " 2.5\t", 2.5}, {"the floor", "0.1", 0.1},
      {"no leading digit", ".5", 0.5},  {"no fraction digit", "7.", 7},
      {"the ceiling", "1000000", 1e6},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    Environment env;
    env.set("FENK_KEYS_TIMEOUT", c.value);
    env.set("FENK_SCALE", " 4 ");
    env.set("FENK_VIDEO", "headless ");
    Settings s;
    std::string error;
    ASSERT_TRUE(readSettings(s, error)) << error;
    // Exact comparison works because the text and the literal round to the same double: "0.1" and
    // 0.1 give identical bits.
    EXPECT_EQ(s.keysTimeout_s, c.timeout_s);
    EXPECT_EQ(s.scale, 4);
    EXPECT_EQ(s.video, Video::Headless);
  }
  // Several of these are refused for their form, not their size: "0x10" would be 16 and "1e2"
  // would be 100, both within the range. "0.09" is well formed but below the floor, and " " and
  // "." hold no digit at all.
  for (const char* value : {"0x10", "1e-300", "1e2", "0.09", "+5", "1,5", "2 5", " ", "."}) {
    SCOPED_TRACE(value);
    Environment env;
    env.set("FENK_KEYS_TIMEOUT", value);
    Settings s;
    std::string error;
    EXPECT_FALSE(readSettings(s, error));
    // The expected text stops after the lower bound. One message serves each of these values,
    // whether the form or the range was wrong.
    EXPECT_NE(error.find("FENK_KEYS_TIMEOUT must be a decimal number of seconds from 0.1"),
              std::string::npos)
        << error;
  }
}

TEST(Settings, PathsSetToNothingAreRefusedAndOtherwiseTakenAsTheyAre) {
  for (const char* name : {"FENK_KEYS", "FENK_FONT", "FENK_PORT_LOG", "FENK_HOME_FOLDER"}) {
    for (const char* value : {"", "  ", "\t"}) {
      SCOPED_TRACE(std::string(name) + "=\"" + value + "\"");
      Environment env;
      env.set(name, value);
      Settings s;
      std::string error;
      EXPECT_FALSE(readSettings(s, error));
      // rfind with position 0 can match only at the start, so this tests a prefix: the message
      // must open with the variable's name.
      EXPECT_EQ(error.rfind(std::string(name) + " is set but names nothing", 0), 0u) << error;
    }
  }
  // From here one environment is built up step by step, so the values set first are still there at
  // the last read.
  Environment env;
  env.set("FENK_KEYS", " my keys ");
  // Unlike a path, a printer route may be set to an empty text. Blanks alone are still refused, as
  // FENK_LPT3 shows below.
  env.set("FENK_LPT1", "");
  Settings s;
  std::string error;
  ASSERT_TRUE(readSettings(s, error)) << error;
  // The blanks belong to the path and stay in it; numbers and words lose theirs.
  EXPECT_EQ(s.keysPath, " my keys ");
  EXPECT_EQ(s.lpt[0], "") << "an empty route is the default one";
  env.set("FENK_LPT3", " ");
  EXPECT_FALSE(readSettings(s, error));
  EXPECT_EQ(error.rfind("FENK_LPT3 is set but names no route", 0), 0u) << error;
}

TEST(Settings, ARefusedValueIsQuotedOnOneShortLine) {
  Environment env;
  // "loud" and the line feed are 5 bytes, and with 100000 more the value has the 100005 bytes that
  // the message must report.
  env.set("FENK_SOUND", ("loud\n" + std::string(100000, 'x')).c_str());
  Settings s;
  std::string error;
  EXPECT_FALSE(readSettings(s, error));
  // The line feed appears as the four characters \x0A, which keeps the message on one line
  // whatever the value holds.
  EXPECT_EQ(error.rfind("FENK_SOUND must be on or off, not \"loud\\x0Axxx", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_LT(error.size(), 200u);
  EXPECT_NE(error.find("(100005 bytes)"), std::string::npos) << error;
}

// The table's default text and the initial values of Settings are two separate statements of the
// same thing. Reading with nothing set is compared with both, so a change to one alone fails.
TEST(Settings, EveryDefaultOfTheTableIsWhatAnUnsetVariableGives) {
  for (const SettingRow& row : kSettingRows) {
    // Rows with an empty default are passed over: an empty FENK_KEYS, for one, is refused and does
    // not count as unset.
    if (*row.defaultValue == '\0') continue;
    SCOPED_TRACE(std::string(row.name) + "=" + row.defaultValue);
    Environment env;
    Settings unset, set;
    std::string error;
    ASSERT_TRUE(readSettings(unset, error)) << error;
    EXPECT_EQ(unset, Settings{});
    env.set(row.name, row.defaultValue);
    ASSERT_TRUE(readSettings(set, error)) << error;
    EXPECT_TRUE(set == unset);
  }
}

// fenk(1)'s ENVIRONMENT: its entries, each with the names it describes and its text.
struct ManEntry {
  std::vector<std::string> names;
  std::string text;
};

// Returns the names in the order they stand, repeats included. The match is greedy and takes
// underscores, so FENK_KEYS_TIMEOUT comes out whole and not as FENK_KEYS.
std::vector<std::string> settingNames(const std::string& line) {
  std::vector<std::string> names;
  static const std::regex name("FENK_[A-Z0-9_]+");
  for (std::sregex_iterator m(line.begin(), line.end(), name), end; m != end; ++m)
    names.push_back(m->str());
  return names;
}

// The section's text before its first entry, and the entries: a .TP whose next line
// names settings in bold, up to the next such entry.
std::vector<ManEntry> environmentSection(std::string& intro) {
  // FENK_SOURCE_DIR is a string literal from the build, joined to the path by the compiler. If the
  // page can't be opened, no lines are read and the caller's comparison of names fails.
  std::ifstream in(FENK_SOURCE_DIR "/packaging/fenk.1");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<ManEntry> entries;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A heading switches collection on when it is the wanted one, and the next heading after that
    // ends the scan.
    if (line.rfind(".SH", 0) == 0) {
      if (inside) break;
      inside = line == ".SH ENVIRONMENT";
      continue;
    }
    // Kept lines are stored with a newline in front of each, even the first. The searches for
    // "\n.B word" and "\n.IP" rely on this to match only at the start of a line.
    if (!inside) continue;
    // The line after .TP decides: a .TP that introduces something other than a setting stays part
    // of the current text. The ++i below steps over the line of names, so a name there does not
    // count as description.
    if (line == ".TP" && i + 1 < lines.size() &&
        (lines[i + 1].rfind(".B FENK_", 0) == 0 || lines[i + 1].rfind(".BR FENK_", 0) == 0)) {
      entries.push_back({settingNames(lines[++i]), ""});
      continue;
    }
    (entries.empty() ? intro : entries.back().text) += "\n" + line;
  }
  return entries;
}

// A number as fenk(1) writes it: 0.1, 16, 1000000.
std::string written(double n) {
  char buf[32];
  // Fixed form without a precision gives the shortest digits that read back as the same number, so
  // 1e6 becomes 1000000 and not 1e+06. to_chars writes no closing zero, hence the string is built
  // from both ends.
  const auto end = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed).ptr;
  return std::string(buf, end);
}

// Looks for the word standing alone. In "0.1 to 1" the search for "1" first meets the one after
// the point, rejects it, goes on and accepts the last.
bool hasWord(const std::string& text, const std::string& word) {
  std::size_t at = 0;
  // The point counts as part of a word so that a number is not found inside a decimal one. The
  // cast is needed because isalnum is undefined for negative char values.
  const auto wordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.';
  };
  while ((at = text.find(word, at)) != std::string::npos) {
    const std::size_t end = at + word.size();
    const bool before = at == 0 || !wordChar(text[at - 1]);
    // A point after the word may end a sentence.
    const bool after = end == text.size() || !wordChar(text[end]) ||
                       (text[end] == '.' && (end + 1 == text.size() || !wordChar(text[end + 1])));
    if (before && after) return true;
    // Moving on by one character, not by the word's length, keeps overlapping occurrences in
    // reach.
    ++at;
  }
  return false;
}

TEST(Settings, TheManPageDescribesTheSettingsOfTheTable) {
  std::string intro;
  const std::vector<ManEntry> entries = environmentSection(intro);
  std::vector<std::string> described, paths, tableNames, tablePaths;
  for (const ManEntry& e : entries)
    described.insert(described.end(), e.names.begin(), e.names.end());
  for (const SettingRow& row : kSettingRows) {
    tableNames.push_back(row.name);
    if (row.form == SettingForm::Path) tablePaths.push_back(row.name);
  }
  // Comparing the lists as vectors also catches a setting described twice or out of the table's
  // order.
  EXPECT_EQ(described, tableNames)
      << "fenk(1) ENVIRONMENT describes other settings, or in another order";
  // The rules' bullet on settings without a default names the paths.
  const std::size_t none = intro.find("have none");
  // Searches backwards from "have none" to the start of its bullet, so names in earlier bullets
  // are left out. The assertion on the next line comes before either position is used to cut the
  // text.
  const std::size_t bullet = intro.rfind("\n.IP", none);
  ASSERT_NE(none, std::string::npos);
  EXPECT_EQ(settingNames(intro.substr(bullet, none - bullet)), tablePaths)
      << "the settings fenk(1) says have no default";

  for (const SettingRow& row : kSettingRows) {
    SCOPED_TRACE(row.name);
    // One entry may describe several settings, so the search looks through each entry's names;
    // rows that share an entry are checked against the same text.
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const ManEntry& e) {
      return std::find(e.names.begin(), e.names.end(), row.name) != e.names.end();
    });
    // A setting without an entry has already failed the comparison of names above, so it is not
    // reported again.
    if (entry == entries.end()) continue;
    const std::string& text = entry->text;
    if (row.form == SettingForm::Word) {
      std::string_view words = row.value;
      // Takes the words apart at the bars: "on|off" gives "on", drops three characters, then gives
      // "off". With no bar left, substr takes the rest and the break leaves before remove_prefix
      // is reached.
      for (std::size_t bar = 0; bar != std::string_view::npos; words.remove_prefix(bar + 1)) {
        bar = words.find('|');
        const std::string word(words.substr(0, bar));
        EXPECT_TRUE(text.find("\n.B " + word) != std::string::npos ||
                    text.find("\n.BR " + word) != std::string::npos)
            << "the word " << word << " in bold";
        if (bar == std::string_view::npos) break;
      }
    }
    if (row.form == SettingForm::Decimal || row.form == SettingForm::Whole) {
      EXPECT_TRUE(hasWord(text, written(row.least))) << "the least, " << written(row.least);
      EXPECT_TRUE(hasWord(text, written(row.most))) << "the most, " << written(row.most);
    }
    if (*row.defaultValue != '\0') {
      EXPECT_TRUE(hasWord(text, "default")) << text;
      EXPECT_TRUE(hasWord(text, row.defaultValue)) << "the default, " << row.defaultValue;
    }
  }
}

}  // namespace
}  // namespace fenk::platform
