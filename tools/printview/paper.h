// SPDX-License-Identifier: GPL-3.0-or-later
// The paper a PDF page shows: the printed area alone (the size fenk-printview always
// made), or an A4 or Letter sheet with the printed area where the printer puts it. A
// printer starts a page at its first printable place, measured from the sheet's top
// left corner as it leaves the printer:
//
//   LaserJet (PCL)   1/4 inch in (the logical page's edge), 1/2 inch down (the default
//                    top margin)
//   Epson (ESC/P)    1/8 inch in and 1/8 inch down (the print head's first column at
//                    the top of the form)
//
// Upright pages show the sheet turned a quarter turn anticlockwise, as the picture is.
#pragma once

#include <string_view>

#include "printview/job_decoder.h"
#include "printview/page_picture.h"

namespace fenk::printview {

enum class Paper { printed, a4, letter };

// "printed", "a4" or "letter" (either case); false for any other word.
bool parsePaper(std::string_view word, Paper& paper);

// The paper of a sheet so many millimetres wide: Letter for the 8 1/2 inch sheets of
// North America (216 mm), A4 for every other.
Paper paperOfWidth(int width_mm);

// The paper of the locale's LC_PAPER (as the environment sets it); A4 where the locale
// cannot say.
Paper localePaper();

// Where the picture lies on a PDF page, in points (1/72 inch).
struct PdfPlacement {
  double pageWidth = 0;
  double pageHeight = 0;
  double left = 0;  // the picture's top left corner, from the page's top left corner
  double top = 0;
};

// The page for `picture` of `page` on `paper`; for Paper::printed the picture's own size.
PdfPlacement placeOnPaper(const PagePicture& picture, const PrintedPage& page, Paper paper,
                          Orientation orientation);

}  // namespace fenk::printview
