// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's time as a time source.
#include "platform/web/clock_web.h"

#include <cmath>

#include "platform/web/page_bridge_web.h"

namespace fenk::platform {

namespace {

// Answers the program's clock questions from the browser through the page bridge, keeping no state
// of its own between calls.
class WebTime final : public TimeSource {
 public:
  LocalTime now() const override {
    int f[7];
    web::localTime(f);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
  }
  std::int64_t monotonic_ms() const override {
    return static_cast<std::int64_t>(std::floor(web::now_ms()));
  }
  std::int64_t monotonic_us() const override {
    // Scales before rounding down, so the fraction of a millisecond survives: 12.3456 ms gives
    // 12345, not 12000.
    return static_cast<std::int64_t>(std::floor(web::now_ms() * 1000.0));
  }
};

}  // namespace

std::unique_ptr<TimeSource> makeWebTimeSource() {
  return std::make_unique<WebTime>();
}

}  // namespace fenk::platform
