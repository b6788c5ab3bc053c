// SPDX-License-Identifier: GPL-3.0-or-later
// Writing page pictures as files: PNG pages through libpng and PDF documents through
// cairo. Both show black ink on white paper and say how large the paper is: a PNG page
// carries its resolution in a pHYs chunk, a PDF page has the physical size of the
// printed area (dots ÷ dots per inch).
#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>

#include "printview/page_picture.h"
#include "printview/paper.h"

namespace fenk::printview {

// Writes `picture` to `file` as a 1-bit greyscale PNG (0 ink, 1 paper). With
// `squarePixels` every dot becomes the block of pixels squarePixels() gives and the
// resolution is the square one; without it one pixel per dot, with the dots' own
// resolution across and down. False with the reason in `error`; the file is left open.
bool writePngPage(std::FILE* file, const PagePicture& picture, bool squarePixels,
                  std::string& error);

// A PDF document written to an open file, one page per addPage().
class PdfDocument {
 public:
  explicit PdfDocument(std::FILE* file) : file_(file) {}
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // A page of the picture's size in points (1/72 inch), the dots drawn as sharp cells.
  // False with the reason in `error`.
  bool addPage(const PagePicture& picture, std::string& error);
  // The same on a page of the placement's size, the picture at its place on white paper.
  bool addPage(const PagePicture& picture, const PdfPlacement& placement, std::string& error);
  // Ends the document; false with the reason when it could not be written whole. The
  // file is left open.
  bool finish(std::string& error);

  // Where a failed write of cairo's stream leaves its reason.
  int writeErrno = 0;
  std::FILE* file() const { return file_; }

 private:
  bool failed(std::string& error) const;

  std::FILE* file_;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace fenk::printview
