// SPDX-License-Identifier: GPL-3.0-or-later
// Address-space limits for the tests that show how fenk meets an allocation that
// fails: whether the build allows one at all, and a limit relative to what this
// process uses now.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace fenk::test {

// True in a build with AddressSanitizer, whose shadow memory needs more address space
// than any limit a test would set.
inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Limits this process (a forked child, as a rule) to the address space it uses now
// and `more_bytes`; false when it cannot.
inline bool limitAddressSpaceTo(std::uint64_t more_bytes) {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return false;
  const std::uint64_t limit =
      pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + more_bytes;
  const rlimit r{limit, limit};
  return setrlimit(RLIMIT_AS, &r) == 0;
}

}  // namespace fenk::test
