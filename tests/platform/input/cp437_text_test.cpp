// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 to UTF-8 and back: ASCII stays itself and every printable byte
// survives the round trip.
#include "platform/input/cp437_text.h"

#include <gtest/gtest.h>

namespace fenk::platform {
namespace {

TEST(Cp437Text, EveryPrintableByteComesBackFromItsUtf8) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;  // DEL is no character
    SCOPED_TRACE(b);
    const std::string utf8 = utf8FromCp437(static_cast<unsigned char>(b));
    if (b < 0x80) {
      EXPECT_EQ(utf8, std::string(1, static_cast<char>(b)));  // ASCII is itself
    }
    EXPECT_EQ(cp437FromUtf8(utf8), std::string(1, static_cast<char>(b)));
  }
}

}  // namespace
}  // namespace fenk::platform
