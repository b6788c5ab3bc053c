// SPDX-License-Identifier: GPL-3.0-or-later
// Values in messages: one line whatever bytes they hold, and never long.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::platform {
namespace {

// shownValue escapes control bytes, backslashes and bytes that form no valid UTF-8, each as \x and
// two upper-case hex digits except the backslash, which is doubled. quotedValue adds surrounding
// quotes and therefore escapes inner quotes too.
TEST(Diagnostics, ValuesAreShownOnOneLineWithTheUnprintableBytesEscaped) {
  struct Case {
    const char* name;
    std::string value;
    const char* shown;
    const char* quoted;
  };
  // The value with a NUL needs its explicit length, or the string would end before its first byte.
  const Case cases[] = {
      {"plain", "headless", "headless", "\"headless\""},
      {"empty", "", "", "\"\""},
      {"line end and tab", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D", "\"a\\x0Ab\\x09c\\x0D\""},
      {"NUL, ESC and DEL", std::string("\0\x1b\x7f", 3), "\\x00\\x1B\\x7F", "\"\\x00\\x1B\\x7F\""},
      {"quote and backslash", "a\"b\\c", "a\"b\\\\c", "\"a\\\"b\\\\c\""},
      {"UTF-8 letters stay", "M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC",
       "\"M\xC3\xBCller \xE2\x82\xAC\""},
      {"bytes of no character", "\xC3(\xFF\xE2\x82", "\\xC3(\\xFF\\xE2\\x82",
       "\"\\xC3(\\xFF\\xE2\\x82\""},
      {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80",
       "\"\\xC0\\xAF\\xED\\xA0\\x80\""},
      {"a C1 control", "\xC2\x9B", "\\xC2\\x9B", "\"\\xC2\\x9B\""},
      {"four-byte characters stay", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\"\\xF4\\x90\\x80\\x80\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownValue(c.value), c.shown);
    EXPECT_EQ(quotedValue(c.value), c.quoted);
  }
}

TEST(Diagnostics, LongValuesAreCutAfterAWholeCharacterWithTheirLength) {
  // A value of exactly the limit is shown whole, without a length note.
  const std::string exact(kShownValueBytes, 'a');
  EXPECT_EQ(shownValue(exact), exact);

  // 10 << 20 is 10485760, the length the note must give. The closing quote comes before the dots,
  // so the note stands outside the quoted text.
  const std::string huge(10 << 20, 'x');
  EXPECT_EQ(quotedValue(huge),
            "\"" + std::string(kShownValueBytes, 'x') + "\"... (10485760 bytes)");

  // A two-byte character across the cut is left out whole.
  const std::string across = std::string(kShownValueBytes - 1, 'a') + "\xC3\xBC" + "b";
  EXPECT_EQ(shownValue(across), std::string(kShownValueBytes - 1, 'a') + "... (" +
                                    std::to_string(across.size()) + " bytes)");
}

}  // namespace
}  // namespace fenk::platform
