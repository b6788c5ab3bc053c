// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time settings from the environment: defaults, accepted values and refusals.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fenk::platform {
namespace {

// Environment clears just the names in this list, so each variable a test sets has to be here. One
// left out would leak from the caller's shell, or from one test into the next, and change what
// readSettings sees.
const char* const kNames[] = {"FENK_VIDEO",      "FENK_SOUND", "FENK_KEYS",   "FENK_KEYS_TIMEOUT",
                              "FENK_FONT",       "FENK_SCALE", "FENK_ASPECT", "FENK_PORT",
                              "FENK_PORT_LOG",   "FENK_LPT1",  "FENK_LPT2",   "FENK_LPT3",
                              "FENK_HOME_FOLDER"};

// Sets one variable over an otherwise empty FENK_* environment.
class Environment {
 public:
  // Clearing before the test as well as after it keeps values exported in the shell that started
  // the tests from reaching readSettings.
  Environment() {
    for (const char* n : kNames) unsetenv(n);
  }
  // The destructor also runs when a failed ASSERT returns early from a test. It unsets the names
  // and does not bring back values they had before the test.
  ~Environment() {
    for (const char* n : kNames) unsetenv(n);
  }
  // The last argument 1 makes setenv replace a value already set; with 0 the older value would
  // stay.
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
  EXPECT_EQ(s.scale, 0);
  EXPECT_EQ(s.port, "sim");
}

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
  // The routes count from 0 while the printers count from 1, so FENK_LPT2 lands in lpt[1].
  EXPECT_EQ(s.lpt[1], "out.prn");
}

TEST(Settings, BadValuesAreRefusedNamingTheVariable) {
  const std::pair<const char*, const char*> cases[] = {
      {"FENK_VIDEO", "sdl"},        {"FENK_SOUND", "yes"},        {"FENK_KEYS_TIMEOUT", "0"},
      {"FENK_KEYS_TIMEOUT", "-1"},  {"FENK_KEYS_TIMEOUT", "5s"},  {"FENK_KEYS_TIMEOUT", "inf"},
      {"FENK_KEYS_TIMEOUT", "nan"}, {"FENK_KEYS_TIMEOUT", "1e7"}, {"FENK_SCALE", "0"},
      {"FENK_SCALE", "17"},         {"FENK_SCALE", "2x"},         {"FENK_ASPECT", "16:9"},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    // A new Environment for each case leaves one bad variable set at a time; otherwise the refused
    // FENK_VIDEO of the first case would still be there in the later ones.
    Environment env;
    env.set(name, value);
    Settings s;
    std::string error;
    EXPECT_FALSE(readSettings(s, error));
    // Both the name and the value must appear in the message, so a refusal caused by some other
    // variable does not pass.
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find(value), std::string::npos) << error;
  }
}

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
    // Scale and video carry blanks in each round, which shows that trimming is not special to the
    // timeout.
    env.set("FENK_SCALE", " 4 ");
    env.set("FENK_VIDEO", "headless ");
    Settings s;
    std::string error;
    ASSERT_TRUE(readSettings(s, error)) << error;
    // The comparison is exact: the text 0.1 must give the same double as the literal 0.1.
    EXPECT_EQ(s.keysTimeout_s, c.timeout_s);
    EXPECT_EQ(s.scale, 4);
    EXPECT_EQ(s.video, Video::Headless);
  }
  // Some of these are refused for their form alone: 1e2 would be 100, well inside the range, but
  // exponents are not taken. 0.09 has a good form and lies just below the floor of 0.1.
  for (const char* value : {"0x10", "1e-300", "1e2", "0.09", "+5", "1,5", "2 5", " ", "."}) {
    SCOPED_TRACE(value);
    Environment env;
    env.set("FENK_KEYS_TIMEOUT", value);
    Settings s;
    std::string error;
    EXPECT_FALSE(readSettings(s, error));
    EXPECT_NE(error.find("FENK_KEYS_TIMEOUT must be a decimal number of seconds from 0.1"),
              std::string::npos)
        << error;
  }
}

TEST(Settings, PathsSetToNothingAreRefusedAndOtherwiseTakenAsTheyAre) {
  for (const char* name : {"FENK_KEYS", "FENK_FONT", "FENK_PORT_LOG", "FENK_HOME_FOLDER"}) {
    // A variable set to an empty string differs from one not set: the first is refused here, the
    // second gives the default.
    for (const char* value : {"", "  ", "\t"}) {
      SCOPED_TRACE(std::string(name) + "=\"" + value + "\"");
      Environment env;
      env.set(name, value);
      Settings s;
      std::string error;
      EXPECT_FALSE(readSettings(s, error));
      // rfind with position 0 can match only at the start, so a result of 0 means the message
      // begins with this text.
      EXPECT_EQ(error.rfind(std::string(name) + " is set but names nothing", 0), 0u) << error;
    }
  }
  Environment env;
  env.set("FENK_KEYS", " my keys ");
  env.set("FENK_LPT1", "");
  Settings s;
  std::string error;
  ASSERT_TRUE(readSettings(s, error)) << error;
  // Blanks inside and around a path are kept, unlike those around numbers; only a value of nothing
  // but blanks is refused.
  EXPECT_EQ(s.keysPath, " my keys ");
  EXPECT_EQ(s.lpt[0], "") << "an empty route is the default one";
  // The earlier FENK_KEYS and FENK_LPT1 are still set and were accepted just above, so the refusal
  // can come only from the blank route. An empty route passes, a blank one does not.
  env.set("FENK_LPT3", " ");
  EXPECT_FALSE(readSettings(s, error));
  EXPECT_EQ(error.rfind("FENK_LPT3 is set but names no route", 0), 0u) << error;
}

TEST(Settings, ARefusedValueIsQuotedOnOneShortLine) {
  Environment env;
  // The value is 5 bytes for "loud" and its newline plus 100000 of x, the 100005 bytes the message
  // must state. The newline has to show as \x0A so that the error stays on one line.
  env.set("FENK_SOUND", ("loud\n" + std::string(100000, 'x')).c_str());
  Settings s;
  std::string error;
  EXPECT_FALSE(readSettings(s, error));
  EXPECT_EQ(error.rfind("FENK_SOUND must be on or off, not \"loud\\x0Axxx", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_LT(error.size(), 200u);
  EXPECT_NE(error.find("(100005 bytes)"), std::string::npos) << error;
}

}  // namespace
}  // namespace fenk::platform
