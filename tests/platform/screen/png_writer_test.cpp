// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a shot: a file that cannot be made or whose bytes do not reach the disk is
// reported, never taken for written.
#include "platform/screen/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace fenk::platform {
namespace {

TEST(PngWriter, AShotThatCannotBeMadeOrWrittenIsReported) {
  const std::uint8_t pixels[4] = {0, 1, 2, 3};
  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"/nonexistent-folder/shot.png",
       "cannot write /nonexistent-folder/shot.png: No such file or directory"},
      // A device under the name takes the bytes straight; this one refuses them.
      {"/dev/full", "cannot write /dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_FALSE(writeIndexedPng(c.path, pixels, 2, 2, why));
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace fenk::platform
