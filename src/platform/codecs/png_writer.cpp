// SPDX-License-Identifier: GPL-3.0-or-later
// Indexed PNG output through libpng.
#include "platform/screen/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/screen/ega_display.h"
#include "platform/storage/staging.h"

namespace fenk::platform {

namespace {

// libpng hands over the encoded bytes in pieces; the pointer registered with png_set_write_fn is
// the output string, so they collect there in order.
void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

// Given a null flush function, libpng would fall back on its stdio one and treat the string as a
// FILE.
void flushNothing(png_structp) {}

}  // namespace

bool encodeIndexedPng(const std::uint8_t* pixels, int width, int height, std::string& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The null tests must precede png_jmpbuf. A later libpng error jumps back here with a nonzero
  // result, so this branch also frees a half-done encode and drops its partial bytes.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  // Depth 8 matches the one byte per pixel of the input, so rows need no packing; pixel values
  // must stay within 0 to 15.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // The casts keep the low byte: 0xAA5500 gives AA, 55 and 00.
    palette[i].red = static_cast<png_byte>(kEgaPalette[static_cast<std::size_t>(i)] >> 16);
    palette[i].green = static_cast<png_byte>(kEgaPalette[static_cast<std::size_t>(i)] >> 8);
    palette[i].blue = static_cast<png_byte>(kEgaPalette[static_cast<std::size_t>(i)]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writeIndexedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     std::string& error, HostFiles& host) {
  std::string bytes;
  // Encoding finishes in memory first, so its failure leaves the target file untouched.
  if (!encodeIndexedPng(pixels, width, height, bytes)) {
    error = "cannot write " + shownValue(path) + ": not enough memory";
    return false;
  }
  std::string reason;
  const int e = saveWholeFile(host, path, bytes, Placement::ReplaceOrStream, &reason);
  if (e == 0) return true;
  error = "cannot write " + shownValue(path) + ": " + (reason.empty() ? std::strerror(e) : reason);
  return false;
}

}  // namespace fenk::platform
