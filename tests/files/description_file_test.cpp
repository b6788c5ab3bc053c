// SPDX-License-Identifier: GPL-3.0-or-later
// The description file as text: the bytes S writes through the file channel, and the
// text read back as L reads the file, for files fenk wrote and files it did not.
#include "files/description_file.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::files {
namespace {

using test::slurp;
using test::spit;
using test::TestRig;

state::Fixed4 fx(std::int64_t raw) {
  return state::Fixed4::fromRaw(raw);
}

TEST(DescriptionFile, TextIsTheBytesTheChannelWrites) {
  const WaveformDescription cases[] = {
      {"Test, with a comma", 0, {5, fx(500), 4095, -1}},
      {"\"quoted\"  and blanks ", -1, {50, fx(123456789), 32766, 0}},
      {"", 1, {1, fx(10), 8191, 3}},
  };
  for (const auto& d : cases) {
    SCOPED_TRACE(d.description);
    TestRig rig;
    rig.io->files.openFile("D.DSC", platform::FileMode::Output);
    writeDescription(rig.io->files, d);
    rig.io->files.closeFiles();
    EXPECT_TRUE(rig.trapped.empty());
    EXPECT_EQ(descriptionFileText(d), slurp(rig.dir / "D.DSC"));
  }
  EXPECT_EQ(descriptionFileText({"d", 1, {2, fx(20), 4095, 0}}),
            "d\r\n 1 \r\n 2 \r\n .002 \r\n 4095 \r\n 0 \r\n");
}

// Each text is also read through the channel: the two reads must agree, field by
// field, whenever the text holds all six.
TEST(DescriptionFile, TextIsReadAsTheChannelReadsTheFile) {
  const struct {
    const char* label;
    std::string text;
    std::optional<WaveformDescription> read;
  } cases[] = {
      {"as written", "d, e\r\n 0 \r\n 5 \r\n .05 \r\n 4095 \r\n-1 \r\n",
       WaveformDescription{"d, e", 0, {5, fx(500), 4095, -1}}},
      {"lone LF, exponents", "d\n 1\n 2.5\n 1E-3\n 8.191E3\n-1\n",
       WaveformDescription{"d", 1, {2, fx(10), 8191, -1}}},
      {"kept in range", "x\r\n 1 \r\n 1 \r\n-5 \r\n 40000 \r\n 0",
       WaveformDescription{"x", 1, {1, fx(10), 32766, 0}}},
      {"several fields on a line", "x\r\n1,2 .01 5000\r\n7\r\n",
       WaveformDescription{"x", 1, {2, fx(100), 5000, 7}}},
      {"ends after two settings", "d\r\n 0 \r\n 10 \r\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got = parseDescriptionFile(c.text);
    ASSERT_EQ(got.has_value(), c.read.has_value());
    TestRig rig;
    spit(rig.dir / "D.DSC", c.text);
    rig.io->files.openFile("D.DSC", platform::FileMode::Input);
    WaveformDescription channel;
    readDescription(rig.io->files, channel);
    rig.io->files.closeFiles();
    if (!got) {
      EXPECT_FALSE(rig.trapped.empty());
      continue;
    }
    EXPECT_TRUE(rig.trapped.empty());
    for (const WaveformDescription* d : {&*got, &std::as_const(channel)}) {
      EXPECT_EQ(d->description, c.read->description);
      EXPECT_EQ(d->graticuleOn, c.read->graticuleOn);
      EXPECT_EQ(d->settings, c.read->settings);
    }
  }
}

}  // namespace
}  // namespace fenk::files
