// SPDX-License-Identifier: GPL-3.0-or-later
// The port-base table: each base's place and name, the step to the next base, and
// what an address that is no base gets.
#include "platform/ports/adapter_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::platform {
namespace {

TEST(ParallelPorts, EachBaseHasItsPlaceNameAndSuccessor) {
  struct Case {
    int base;
    int index;
    const char* name;
    int next;
  };
  const Case cases[] = {
      {888, 0, "LPT1", 632},
      {632, 1, "LPT2", 956},
      {956, 2, "MDPA", 888},
      // No base: no name, and the step goes to the first.
      {889, -1, nullptr, 888},
      {0x378, 0, "LPT1", 632},
      {0, -1, nullptr, 888},
      {-1, -1, nullptr, 888},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(parallelPortIndex(c.base), c.index);
    if (c.name)
      EXPECT_EQ(std::string(parallelPortName(c.base)), c.name);
    else
      EXPECT_EQ(parallelPortName(c.base), nullptr);
    EXPECT_EQ(nextParallelPort(c.base), c.next);
  }
}

}  // namespace
}  // namespace fenk::platform
