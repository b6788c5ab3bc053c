// libFuzzer target of the job decoder: any bytes decode without fault, and every page
// it returns is consistent with its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printview/job_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenk::printview::DecodeLimits limits;
  limits.maxWidth = 1024;
  limits.maxHeight = 1024;
  limits.maxPages = 8;
  const auto pages = fenk::printview::decodePrintJob(
      std::string_view(reinterpret_cast<const char*>(data), size), limits);
  if (pages.size() > static_cast<std::size_t>(limits.maxPages)) std::abort();
  for (const auto& page : pages) {
    if (page.width < 1 || page.height < 1 || page.width > limits.maxWidth ||
        page.height > limits.maxHeight ||
        page.ink.size() !=
            static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height))
      std::abort();
  }
  return 0;
}
