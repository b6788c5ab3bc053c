// SPDX-License-Identifier: GPL-3.0-or-later
// PNG pages and PDF documents of page pictures.
#include "printview/page_files.h"

#include <cairo-pdf.h>
#include <png.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace fenk::printview {

namespace {

constexpr double kMetresPerInch = 0.0254;

png_uint_32 pixelsPerMetre(int dpi) {
  // The pHYs chunk holds whole pixels per metre, so the quotient is rounded: 300 DPI is 11811.02
  // and gives 11811.
  return static_cast<png_uint_32>(std::lround(dpi / kMetresPerInch));
}

// libpng's writes, into memory.
struct PngSink {
  std::string* bytes;
};

// Appends to `bytes`; false when the memory left is too little.
bool appended(std::string& bytes, const void* data, std::size_t length) {
  try {
    bytes.append(static_cast<const char*>(data), length);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  // png_error does not return: it jumps back to the setjmp in encodePng. The bad_alloc has been
  // caught in appended() by then, so no exception passes through libpng's C frames.
  if (!appended(*sink->bytes, data, length)) png_error(png, "not enough memory");
}

// The bytes are already in memory, so there is nothing to flush.
void pngFlush(png_structp) {}

// `closure` is the document that addPage() gave cairo. A failure returned here stays in the
// surface's status, where addPage() and finish() look for it.
cairo_status_t cairoWrite(void* closure, const unsigned char* data, unsigned int length) {
  auto* doc = static_cast<PdfDocument*>(closure);
  return appended(doc->bytes(), data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_NO_MEMORY;
}

// Encodes the rows, `row` holding room for one; the reason of a failure in `error`.
// Kept apart from the caller so that libpng's long jump leaves only plain values behind.
bool encodePng(PngSink& sink, const PagePicture& picture, const SquarePixels& square, int dpiX,
               int dpiY, png_byte* row, std::size_t rowBytes, const char*& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp gives 0 at first and non-zero when png_error jumps back, so this one branch cleans up
  // after a failed create and after a failure in any later libpng call. Both pointers are set
  // before the setjmp and not changed until the end, so they still hold their values after a jump.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot encode the PNG: not enough memory";
    return false;
  }
  png_set_write_fn(png, &sink, pngWrite, pngFlush);
  const auto width = static_cast<png_uint_32>(picture.width() * square.scaleX);
  const auto height = static_cast<png_uint_32>(picture.height() * square.scaleY);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, pixelsPerMetre(dpiX), pixelsPerMetre(dpiY), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < picture.height(); ++y) {
    // Starts the row as all paper (1 bits); ink then clears bits.
    std::memset(row, 0xFF, rowBytes);
    for (int x = 0; x < picture.width(); ++x) {
      if (!picture.ink(x, y)) continue;
      for (int k = 0; k < square.scaleX; ++k) {
        const auto px = static_cast<std::size_t>(x * square.scaleX + k);
        // The leftmost pixel is the high bit of its byte. With scaleX 5, dot 1 covers pixels 5 to
        // 9: it clears 0x04, 0x02 and 0x01 in byte 0, then 0x80 and 0x40 in byte 1.
        row[px / 8] = static_cast<png_byte>(row[px / 8] & ~(0x80u >> (px % 8)));
      }
    }
    // The same row goes out scaleY times, which adds up to the height given in the header.
    for (int k = 0; k < square.scaleY; ++k) png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePngPage(std::string& bytes, const PagePicture& picture, bool squarePixels,
                  std::string& error) {
  bytes.clear();
  // The name is qualified because the parameter squarePixels hides the function. The 0 DPI of the
  // plain case is not used: the picture's own resolutions are passed below.
  const SquarePixels square =
      squarePixels ? printview::squarePixels(picture) : SquarePixels{1, 1, 0};
  const auto width =
      static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(square.scaleX);
  // Eight pixels to a byte, rounded up: a width of 10 takes 2 bytes.
  std::vector<png_byte> row((width + 7) / 8);
  PngSink sink{&bytes};
  const char* reason = nullptr;
  if (encodePng(sink, picture, square, squarePixels ? square.dpi : picture.dpiX(),
                squarePixels ? square.dpi : picture.dpiY(), row.data(), row.size(), reason))
    return true;
  error = reason;
  return false;
}

PdfDocument::~PdfDocument() {
  // Destroying a surface that was not finished makes cairo finish it, which can still call
  // cairoWrite, so the string behind bytes_ must outlive this object.
  if (surface_) cairo_surface_destroy(surface_);
}

// Returns false in every case, so a caller can report and leave in one statement.
bool PdfDocument::failed(std::string& error) const {
  error = cairo_status_to_string(cairo_surface_status(surface_));
  return false;
}

bool PdfDocument::addPage(const PagePicture& picture, std::string& error) {
  return addPage(
      picture,
      {72.0 * picture.width() / picture.dpiX(), 72.0 * picture.height() / picture.dpiY(), 0, 0},
      error);
}

bool PdfDocument::addPage(const PagePicture& picture, const PdfPlacement& placement,
                          std::string& error) {
  const double widthPt = placement.pageWidth;
  const double heightPt = placement.pageHeight;
  // The surface is made with the first page because cairo wants a size at creation. For later
  // pages the size is changed before anything is drawn on them, as cairo requires. `this` is kept
  // as the stream's closure, so the object must stay where it is while the surface lives.
  if (!surface_) {
    surface_ = cairo_pdf_surface_create_for_stream(cairoWrite, this, widthPt, heightPt);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "fenk-printview");
  } else {
    cairo_pdf_surface_set_size(surface_, widthPt, heightPt);
  }
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return failed(error);

  // The dots as a one-bit mask, one cell per dot, painted in black through a scale that
  // gives each cell the dot's size; nearest-neighbour filtering keeps the cells sharp.
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A1, picture.width(), picture.height());
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(cairo_surface_status(mask));
    cairo_surface_destroy(mask);
    return false;
  }
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards. A
  // new image surface starts zeroed, so only the ink bits have to be set.
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(mask));
  for (int y = 0; y < picture.height(); ++y) {
    auto* words = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < picture.width(); ++x) {
      if (!picture.ink(x, y)) continue;
      // A1 pixels fill each native 32-bit word from its low bit on little-endian hosts.
      const auto bit = static_cast<unsigned>(x & 31);
      // For x = 33 the word is 1 and the bit 1: the mask is 0x2 on a little-endian host,
      // 0x40000000 on a big-endian one.
      words[x >> 5] |= std::endian::native == std::endian::little ? 1u << bit : 0x80000000u >> bit;
    }
  }
  cairo_surface_mark_dirty(mask);

  cairo_t* cr = cairo_create(surface_);
  // White goes on before the move and the scale, so it covers the whole page, margins included.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The move comes before the scale so that left and top count in points; after it they would
  // count in dots.
  cairo_translate(cr, placement.left, placement.top);
  // From here one unit is one dot, 0.96 points wide at 75 DPI, which matches one mask cell.
  cairo_scale(cr, 72.0 / picture.dpiX(), 72.0 / picture.dpiY());
  cairo_pattern_t* dots = cairo_pattern_create_for_surface(mask);
  cairo_pattern_set_filter(dots, CAIRO_FILTER_NEAREST);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_mask(cr, dots);
  cairo_pattern_destroy(dots);
  cairo_show_page(cr);
  // The status is taken before the context is destroyed, since it cannot be asked for afterwards.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(mask);
  if (status != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
    return failed(error);
  return true;
}

bool PdfDocument::finish(std::string& error) {
  // Without a page there is no surface: nothing is written and `bytes` stays as it was.
  if (!surface_) return true;
  // Finishing sends the rest of the document through cairoWrite, so only the status after it tells
  // whether the bytes are whole.
  cairo_surface_finish(surface_);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return failed(error);
  return true;
}

}  // namespace fenk::printview
