// SPDX-License-Identifier: GPL-3.0-or-later
// Writing page pictures as files: PNG pages through libpng and PDF documents through
// cairo. Both show black ink on white paper and say how large the paper is: a PNG page
// carries its resolution in a pHYs chunk, a PDF page has the physical size of the
// printed area (dots ÷ dots per inch).
#pragma once

#include <cairo.h>

#include <string>

#include "printview/page_picture.h"
#include "printview/paper.h"

namespace fenk::printview {

// `picture` as the bytes of a 1-bit greyscale PNG (0 ink, 1 paper), in `bytes`. With
// `squarePixels` every dot becomes the block of pixels squarePixels() gives and the
// resolution is the square one; without it one pixel per dot, with the dots' own
// resolution across and down. False with the reason in `error`.
bool writePngPage(std::string& bytes, const PagePicture& picture, bool squarePixels,
                  std::string& error);

// A PDF document made in memory, into `bytes`, one page per addPage().
class PdfDocument {
 public:
  explicit PdfDocument(std::string& bytes) : bytes_(bytes) {}
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // A page of the picture's size in points (1/72 inch), the dots drawn as sharp cells.
  // False with the reason in `error`.
  bool addPage(const PagePicture& picture, std::string& error);
  // The same on a page of the placement's size, the picture at its place on white paper.
  bool addPage(const PagePicture& picture, const PdfPlacement& placement, std::string& error);
  // Ends the document; false with the reason when it could not be made whole.
  bool finish(std::string& error);

  std::string& bytes() const { return bytes_; }

 private:
  bool failed(std::string& error) const;

  std::string& bytes_;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace fenk::printview
