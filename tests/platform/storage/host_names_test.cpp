// SPDX-License-Identifier: GPL-3.0-or-later
// Names between code page 437 and the host's UTF-8: the code page 437 form of a stored
// name, the form the screen shows, and the stored form of a typed name.
#include "platform/storage/host_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fenk::platform {
namespace {

struct NameCase {
  std::string host;                  // the stored name
  std::optional<std::string> cp437;  // cp437NameOf
  std::string screen;                // screenNameOf
};

TEST(HostNames, StoredNamesInCodePage437) {
  const std::vector<NameCase> cases = {
      {"SINE.WAV", "SINE.WAV", "SINE.WAV"},
      {"\xC3\234ber.WAV", "\232ber.WAV", "\232ber.WAV"},             // Über
      {"caf\xC3\xA9.DSC", "caf\x82.DSC", "caf\x82.DSC"},             // café
      {"\xC2\xB5s.WAV", "\xE6s.WAV", "\xE6s.WAV"},                   // µs
      {"\xE2\x96\x91\xCE\xA3.WAV", "\xB0\xE4.WAV", "\xB0\xE4.WAV"},  // ░Σ
      {"\xE2\x82\2545.WAV", std::nullopt, "?5.WAV"},                 // €5: no glyph
      {"\xE6\x97\xA5\xE6\x9C\xAC.WAV", std::nullopt, "??.WAV"},      // 日本
      {"\xF0\x9F\x8E\xB5.WAV", std::nullopt, "?.WAV"},               // a four-byte one
      {"\x82TE.DSC", std::nullopt, "\x82TE.DSC"},                    // not UTF-8
      {"A\xC3.WAV", std::nullopt, "A\xC3.WAV"},                      // cut character
      {"\xC0\201A.WAV", std::nullopt, "\xC0\201A.WAV"},              // overlong
      {"\xED\xA0\x80.WAV", std::nullopt, "\xED\xA0\x80.WAV"},        // a surrogate
      {"\xC3\xA9\x82.WAV", std::nullopt, "\xC3\xA9\x82.WAV"},        // UTF-8, then not
      {"A\001B.WAV", "A\001B.WAV", "A\001B.WAV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(cp437NameOf(c.host), c.cp437);
    EXPECT_EQ(screenNameOf(c.host), c.screen);
  }
}

TEST(HostNames, TypedNamesAreStoredInUtf8AndComeBack) {
  EXPECT_EQ(hostNameOf("SINE.WAV"), "SINE.WAV");
  EXPECT_EQ(hostNameOf("\x82TE.DSC"), "\xC3\xA9TE.DSC");
  EXPECT_EQ(hostNameOf("\232BER"), "\xC3\234BER");
  // Every code page 437 byte a name may hold is stored so that it reads back as itself.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string typed = "A" + std::string(1, static_cast<char>(b));
    EXPECT_EQ(cp437NameOf(hostNameOf(typed)), typed);
  }
}

}  // namespace
}  // namespace fenk::platform
