// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target of the job decoder: any bytes decode without fault, every page it
// returns is consistent with its size, and its upright picture is the page turned, with
// whole square-pixel scales.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printview/job_decoder.h"
#include "printview/page_picture.h"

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
    const fenk::printview::PagePicture upright(page, fenk::printview::Orientation::upright);
    const auto square = fenk::printview::squarePixels(upright);
    if (upright.width() != page.height || upright.height() != page.width ||
        upright.ink(0, 0) != page.dot(page.width - 1, 0) ||
        upright.ink(upright.width() - 1, upright.height() - 1) != page.dot(0, page.height - 1) ||
        square.scaleX < 1 || square.scaleY < 1 || square.dpi != upright.dpiX() * square.scaleX ||
        square.dpi != upright.dpiY() * square.scaleY)
      std::abort();
  }
  return 0;
}
