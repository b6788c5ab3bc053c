// SPDX-License-Identifier: GPL-3.0-or-later
// The notices in the window's title: shown for their time, replaced by a later one,
// kept to one line of whole UTF-8 characters.
#include "platform/sdl/title_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::platform {
namespace {

TEST(TitleNotice, ANoticeStaysForItsTimeAndALaterOneTakesItsPlace) {
  TitleNotice n;
  EXPECT_EQ(n.titleAt(0), "FENK");
  EXPECT_EQ(n.changeDueIn_ms(0), -1);
  n.show("LPT1 printout added to /tmp/LPT1.PRN", 1000);
  EXPECT_EQ(n.titleAt(1000), "FENK - LPT1 printout added to /tmp/LPT1.PRN");
  EXPECT_EQ(n.changeDueIn_ms(1000), static_cast<std::int64_t>(kNoticeShown_ms));
  n.show("screenshot not written:\nno room", 5000);
  EXPECT_EQ(n.titleAt(5000 + kNoticeShown_ms - 1), "FENK - screenshot not written: no room");
  EXPECT_EQ(n.changeDueIn_ms(5000 + kNoticeShown_ms - 1), 1);
  EXPECT_EQ(n.changeDueIn_ms(5000 + kNoticeShown_ms), 0);
  EXPECT_EQ(n.titleAt(5000 + kNoticeShown_ms), "FENK");
  n.cleared();
  EXPECT_EQ(n.changeDueIn_ms(5000 + kNoticeShown_ms), -1);
}

TEST(TitleNotice, ALongNoticeIsCutAfterAWholeCharacter) {
  TitleNotice n;
  // "é" is two bytes: the cut falls inside the last one that would fit.
  const std::string notice = std::string(kNoticeBytes - 1, 'a') + "\xC3\xA9" + "tail";
  n.show(notice, 0);
  EXPECT_EQ(n.titleAt(0), "FENK - " + std::string(kNoticeBytes - 1, 'a') + "...");
}

}  // namespace
}  // namespace fenk::platform
