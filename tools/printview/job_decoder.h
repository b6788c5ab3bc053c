// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding the printer jobs that fenk writes into pictures of the printed pages: PCL
// raster graphics (ESC "*t" resolution, ESC "*r" start and end, ESC "*b" rows,
// ESC "*p" vertical moves, FF) and ESC/P 8-pin bit-image graphics (ESC "K", "L", "Y",
// "Z" and ESC "*", line spacing, CR, LF, spaces, FF). Whatever else a job holds is
// skipped; any byte sequence decodes without fault, within the limits given.
//
// A page holds one printer language: when the other one starts printing on a page that
// already has dots, that page ends there (a file that collects the jobs of both kinds,
// as LPT1.PRN does, holds Epson jobs, which end without a form feed, followed by
// LaserJet jobs).
//
// Dots land on one grid per page: a PCL raster row of n bytes fills the dots 0 … 8n − 1
// of the pixel row at the current vertical position (in 1/300 inch, turned into rows
// at the raster resolution, so a one-unit move between rows shows as a thin gap at 75
// DPI); an ESC/P graphics column fills the eight pixel rows of the pins (1/72 inch
// apart) at the carriage position in 1/120 inch, bit 7 the top pin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::printview {

struct PrintedPage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> ink;  // width × height, row by row; 1 where a dot is printed
  bool pcl = false;               // PCL raster rows were printed on it
  bool escp = false;              // ESC/P graphics were printed on it
  int pclDpi = 0;                 // the raster resolution of the last PCL row

  bool dot(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] != 0;
  }
  // ‹PCL raster, 75 dpi›, ‹ESC/P bit image, 120 x 72 dpi› or both.
  std::string description() const;
};

struct DecodeLimits {
  int maxWidth = 4096;   // dots beyond are dropped
  int maxHeight = 8192;  // rows beyond are dropped
  int maxPages = 64;     // later pages are decoded but not kept
};

// The pages of a job, in order. A page ends at FF or at the end of the job; pages on which nothing
// was printed (no raster row, no graphics) are left out.
std::vector<PrintedPage> decodePrintJob(std::string_view job, const DecodeLimits& limits = {});
// The same pages handed over one at a time as each ends, so that only one is held at once.
void decodePrintJob(std::string_view job, const DecodeLimits& limits,
                    const std::function<void(PrintedPage&&)>& onPage);

}  // namespace fenk::printview
