// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the key-script parser must refuse or accept any text without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/input/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parse =
      fenk::platform::parseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& step : parse.steps)
    if (step.kind == fenk::platform::ScriptStep::Kind::Key && step.key.empty()) __builtin_trap();
  return 0;
}
