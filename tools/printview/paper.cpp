// SPDX-License-Identifier: GPL-3.0-or-later
// parsePaper, paperOfWidth, localePaper and placeOnPaper.
#include "printview/paper.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <string>

namespace fenk::printview {

namespace {

// The sheets' sizes in points, portrait.
constexpr double kA4Width = 210 / 25.4 * 72, kA4Height = 297 / 25.4 * 72;
constexpr double kLetterWidth = 8.5 * 72, kLetterHeight = 11 * 72;

}  // namespace

bool parsePaper(std::string_view word, Paper& paper) {
  std::string lower(word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "printed")
    paper = Paper::printed;
  else if (lower == "a4")
    paper = Paper::a4;
  else if (lower == "letter")
    paper = Paper::letter;
  else
    return false;
  return true;
}

Paper paperOfWidth(int width_mm) {
  return width_mm == 216 ? Paper::letter : Paper::a4;
}

Paper localePaper() {
  if (!std::setlocale(LC_PAPER, "")) return Paper::a4;
  // glibc answers the width in millimetres as a number in the pointer's place.
  const auto width = reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH));
  std::setlocale(LC_PAPER, "C");
  return paperOfWidth(static_cast<int>(width));
}

PdfPlacement placeOnPaper(const PagePicture& picture, const PrintedPage& page, Paper paper,
                          Orientation orientation) {
  const double width = 72.0 * picture.width() / picture.dpiX();
  const double height = 72.0 * picture.height() / picture.dpiY();
  if (paper == Paper::printed) return {width, height, 0, 0};
  const double sheetWidth = paper == Paper::a4 ? kA4Width : kLetterWidth;
  const double sheetHeight = paper == Paper::a4 ? kA4Height : kLetterHeight;
  // The first printable place on the sheet as it leaves the printer.
  const double in = page.pcl ? 18 : 9, down = page.pcl ? 36 : 9;
  if (orientation == Orientation::asPrinted) return {sheetWidth, sheetHeight, in, down};
  // Turned a quarter turn anticlockwise: the sheet's top edge is the page's left edge,
  // and its left edge the page's bottom; the picture's height is its printed width.
  return {sheetHeight, sheetWidth, down, sheetWidth - in - height};
}

}  // namespace fenk::printview
