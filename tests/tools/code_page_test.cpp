// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-convert's code page conversion: the host's UTF-8 into code page 437, fenk's, and
// back.
#include "code_page.h"

#include <gtest/gtest.h>

namespace fenk::convert {
namespace {

TEST(CodePage, Utf8BecomesOneByteACharacterOfCodePage437AndBack) {
  const struct {
    const char* utf8;
    const char* cp437;
    const char* back;  // where the way back differs
  } cases[] = {
      {"5 \xC2\xB5s Gr\xC3\xB6\xC3\x9F"
       "e",
       "5 \xE6s Gr\x94\xE1"
       "e",
       nullptr},
      {"\xE2\x94\x8C\xE2\x94\x80\xC2\xB0", "\xDA\xC4\xF8", nullptr},  // box corner, line, degree
      {"plain ASCII", "plain ASCII", nullptr},
      {"\xE2\x82\xAC 5", "EUR 5", "EUR 5"},              // no euro sign in 437: transliterated
      {"\xE2\x98\x83!", "?!", "?!"},                     // no snowman either, nor a nearest form
      {"bad \xFF\xC3 end", "bad ?? end", "bad ?? end"},  // no UTF-8: each byte a "?"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(toCodePage437(c.utf8), c.cp437);
    EXPECT_EQ(fromCodePage437(c.cp437), c.back ? c.back : c.utf8);
  }
}

}  // namespace
}  // namespace fenk::convert
