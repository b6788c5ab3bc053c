// SPDX-License-Identifier: GPL-3.0-or-later
// The job decoder: one pass over the bytes with the state of both printer languages.
// Every read is bounds-checked against the job; every position is clamped, so that no
// value in a job can make a coordinate overflow or a page grow past the limits.
#include "printview/job_decoder.h"

#include <algorithm>

namespace fenk::printview {

namespace {

constexpr char kEsc = 27;
constexpr int kPclUnitsPerInch = 300;
constexpr long kMaxPosition = 1L << 24;  // any vertical or carriage position is clamped here

long clampPosition(long v) {
  return std::clamp(v, 0L, kMaxPosition);
}

// A page being printed: rows of dots, each as long as its rightmost dot or touch.
class Canvas {
 public:
  explicit Canvas(const DecodeLimits& limits) : limits_(limits) {}

  // Makes the page at least (x + 1) wide and (y + 1) high without printing a dot.
  void touch(long x, long y) {
    if (x < 0 || y < 0 || x >= limits_.maxWidth || y >= limits_.maxHeight) return;
    width_ = std::max(width_, static_cast<int>(x) + 1);
    height_ = std::max(height_, static_cast<int>(y) + 1);
  }
  void plot(long x, long y) {
    if (x < 0 || y < 0 || x >= limits_.maxWidth || y >= limits_.maxHeight) return;
    touch(x, y);
    auto yi = static_cast<std::size_t>(y);
    if (rows_.size() <= yi) rows_.resize(yi + 1);
    auto& row = rows_[yi];
    auto xi = static_cast<std::size_t>(x);
    if (row.size() <= xi) row.resize(xi + 1, 0);
    row[xi] = 1;
  }
  bool used() const { return used_; }
  void markUsed() { used_ = true; }

  PrintedPage take() {
    PrintedPage page;
    page.width = width_;
    page.height = height_;
    page.ink.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    for (std::size_t y = 0; y < rows_.size(); ++y)
      std::copy(
          rows_[y].begin(), rows_[y].end(),
          page.ink.begin() + static_cast<std::ptrdiff_t>(y * static_cast<std::size_t>(width_)));
    rows_.clear();
    width_ = height_ = 0;
    used_ = false;
    return page;
  }

 private:
  const DecodeLimits& limits_;
  std::vector<std::vector<std::uint8_t>> rows_;
  int width_ = 0;
  int height_ = 0;
  bool used_ = false;
};

class Decoder {
 public:
  Decoder(std::string_view job, const DecodeLimits& limits,
          const std::function<void(PrintedPage&&)>& onPage)
      : job_(job), limits_(limits), onPage_(onPage), canvas_(limits) {}

  void run() {
    while (at_ < job_.size()) {
      const auto c = static_cast<unsigned char>(job_[at_++]);
      switch (c) {
        case kEsc:
          escape();
          break;
        case '\f':
          endPage();
          break;
        case '\r':
          carriage_ = 0;
          break;
        case '\n':
          lineY_ = clampPosition(lineY_ + lineSpacing_);
          break;
        default:
          // A printable character moves the carriage one 10-cpi cell; control bytes do nothing.
          if (c >= 0x20 && c != 0x7F) carriage_ = clampPosition(carriage_ + 24);
          break;
      }
    }
    endPage();
  }

 private:
  bool have(std::size_t n) const { return job_.size() - at_ >= n; }
  unsigned byteAt(std::size_t i) const { return static_cast<unsigned char>(job_[i]); }
  void skip(std::size_t n) { at_ += std::min(n, job_.size() - at_); }

  void endPage() {
    if (canvas_.used() && kept_ < limits_.maxPages) {
      PrintedPage page = canvas_.take();
      page.pcl = pagePcl_;
      page.escp = pageEscp_;
      page.pclDpi = pageDpi_;
      if (page.width > 0 && page.height > 0) {
        ++kept_;
        onPage_(std::move(page));
      }
    } else {
      canvas_.take();
    }
    pagePcl_ = pageEscp_ = false;
    pageDpi_ = 0;
    pclY_ = 0;
    lineY_ = 0;
    carriage_ = 0;
  }

  // The byte after ESC decides the language: a PCL parameterised sequence starts with
  // a byte in 0x21 … 0x2F followed by a group letter or a value; anything else is an
  // ESC/P command (ESC "*" followed by a mode number is ESC/P bit image).
  void escape() {
    if (!have(1)) return;
    const unsigned c = byteAt(at_);
    if (c >= 0x21 && c <= 0x2F && have(2)) {
      const unsigned next = byteAt(at_ + 1);
      const bool group = next >= 0x60 && next <= 0x7E;
      const bool value = (next >= '0' && next <= '9') || next == '+' || next == '-' || next == '.';
      if (group || (value && c != '*')) {
        ++at_;
        pclSequence(c, group ? static_cast<char>(next) : '\0');
        return;
      }
    }
    ++at_;
    escpCommand(c);
  }

  // ESC X [g] (value param)* value Terminator, with lower-case parameter letters
  // chaining commands of the same group.
  void pclSequence(unsigned parameterised, char group) {
    if (group != '\0') ++at_;
    for (;;) {
      bool sign = false;
      long value = 0;
      bool negative = false;
      // fenk writes the resolution with a blank before the digits (ESC "*t 75R").
      while (have(1) && job_[at_] == ' ') ++at_;
      if (have(1) && (job_[at_] == '+' || job_[at_] == '-')) {
        sign = true;
        negative = job_[at_] == '-';
        ++at_;
      }
      while (have(1) && job_[at_] >= '0' && job_[at_] <= '9') {
        value = std::min(value * 10 + (job_[at_] - '0'), kMaxPosition);
        ++at_;
      }
      if (have(1) && job_[at_] == '.') {
        ++at_;
        while (have(1) && job_[at_] >= '0' && job_[at_] <= '9') ++at_;
      }
      if (!have(1)) return;
      const unsigned p = byteAt(at_);
      const bool chained = p >= 0x60 && p <= 0x7E;
      const bool last = p >= 0x40 && p <= 0x5E;
      if (!chained && !last) return;  // not a parameter letter: the sequence ends here
      ++at_;
      pclCommand(parameterised, group, static_cast<char>(last ? p : p - 0x20),
                 negative ? -value : value, sign);
      if (last) return;
    }
  }

  void pclCommand(unsigned parameterised, char group, char parameter, long value, bool sign) {
    // Commands that carry data: the value counts the bytes that follow.
    const bool data =
        parameter == 'W' || (parameterised == '&' && group == 'p' && parameter == 'X');
    if (parameterised == '*' && group == 'b' && parameter == 'W') return rasterRow(value);
    if (data) return skip(static_cast<std::size_t>(std::max(0L, value)));
    if (parameterised != '*') return;
    if (group == 't' && parameter == 'R') {
      dpi_ = value <= 87 ? 75 : value <= 125 ? 100 : value <= 225 ? 150 : 300;
    } else if (group == 'b' && parameter == 'M') {
      compression_ = value;
    } else if (group == 'p' && parameter == 'Y') {
      pclY_ = clampPosition(sign ? pclY_ + value : value);
    }
  }

  // One raster row: 8 dots per byte, most significant bit leftmost, then one row down.
  void rasterRow(long count) {
    if (pageEscp_) {  // the page of an Epson job that ended without a form feed
      const long y = pclY_;
      endPage();
      pclY_ = y;
    }
    const auto n = static_cast<std::size_t>(std::max(0L, count));
    const std::size_t available = std::min(n, job_.size() - at_);
    const long y = pclY_ * dpi_ / kPclUnitsPerInch;
    canvas_.markUsed();
    pagePcl_ = true;
    pageDpi_ = static_cast<int>(dpi_);
    if (compression_ == 0) {
      canvas_.touch(static_cast<long>(8 * n) - 1, y);
      for (std::size_t i = 0; i < available; ++i) {
        const unsigned b = byteAt(at_ + i);
        for (int bit = 0; bit < 8; ++bit)
          if (b & (0x80u >> bit)) canvas_.plot(static_cast<long>(8 * i) + bit, y);
      }
    }
    skip(n);
    pclY_ = clampPosition(pclY_ + kPclUnitsPerInch / dpi_);
  }

  void escpCommand(unsigned c) {
    switch (c) {
      case '@':
        lineSpacing_ = 36;
        break;
      case 'A':
        if (have(1)) lineSpacing_ = 3 * static_cast<long>(byteAt(at_));
        skip(1);
        break;
      case '3':
        if (have(1)) lineSpacing_ = byteAt(at_);
        skip(1);
        break;
      case '0':
        lineSpacing_ = 27;
        break;
      case '1':
        lineSpacing_ = 21;
        break;
      case '2':
        lineSpacing_ = 36;
        break;
      case 'J':
        if (have(1)) lineY_ = clampPosition(lineY_ + byteAt(at_));
        skip(1);
        break;
      case 'K':
        bitImage(4, 1);
        break;
      case 'L':
      case 'Y':
        bitImage(2, 1);
        break;
      case 'Z':
        bitImage(1, 1);
        break;
      case '*': {
        if (!have(1)) return;
        const unsigned m = byteAt(at_++);
        static constexpr int kWidths[8] = {4, 2, 2, 1, 3, 3, 3, 2};  // in 1/240 inch
        if (m < 8)
          bitImage(kWidths[m], 1);
        else
          bitImage(2, m >= 64 ? 6 : m >= 32 ? 3 : 1, /*shown=*/false);
        break;
      }
      case '!':
      case 'C':
      case 'Q':
      case 'l':
      case 'x':
      case 'k':
      case 'U':
      case 'W':
      case 'S':
      case 'N':
        skip(1);  // one parameter byte, nothing to show
        break;
      default:
        break;  // an unknown command: its letter only
    }
  }

  // ESC K/L/Y/Z/* : nL nH, then that many columns of `bytesPerColumn` bytes.
  void bitImage(int columnWidth240, int bytesPerColumn, bool shown = true) {
    if (!have(2)) return skip(2);
    const std::size_t columns = byteAt(at_) + 256u * byteAt(at_ + 1);
    at_ += 2;
    if (pagePcl_) {  // a LaserJet page that ended without a form feed
      const long line = lineY_, carriage = carriage_;
      endPage();
      lineY_ = line;
      carriage_ = carriage;
    }
    const std::size_t n = columns * static_cast<std::size_t>(bytesPerColumn);
    const std::size_t available = std::min(n, job_.size() - at_);
    canvas_.markUsed();
    pageEscp_ = true;
    const long top = lineY_ / 3;  // pin rows are 1/72 inch apart
    if (shown) {
      for (std::size_t k = 0; k < columns; ++k) {
        const long x0 = (carriage_ + static_cast<long>(k) * columnWidth240) / 2;
        const long x1 =
            std::max(x0 + 1, (carriage_ + static_cast<long>(k + 1) * columnWidth240) / 2);
        canvas_.touch(x1 - 1, top + 7);
        if (k >= available) continue;
        const unsigned b = byteAt(at_ + k);
        for (int pin = 0; pin < 8; ++pin)
          if (b & (0x80u >> pin))
            for (long x = x0; x < x1; ++x) canvas_.plot(x, top + pin);
      }
    }
    skip(n);
    carriage_ = clampPosition(carriage_ + static_cast<long>(columns) * columnWidth240);
  }

  std::string_view job_;
  const DecodeLimits& limits_;
  const std::function<void(PrintedPage&&)>& onPage_;
  std::size_t at_ = 0;
  Canvas canvas_;
  int kept_ = 0;
  bool pagePcl_ = false;
  bool pageEscp_ = false;
  int pageDpi_ = 0;
  // PCL
  long dpi_ = 75;
  long compression_ = 0;
  long pclY_ = 0;  // 1/300 inch
  // ESC/P
  long lineSpacing_ = 36;  // 1/216 inch
  long lineY_ = 0;         // 1/216 inch
  long carriage_ = 0;      // 1/240 inch
};

}  // namespace

std::string PrintedPage::description() const {
  std::string text;
  if (pcl) text = "PCL raster, " + std::to_string(pclDpi) + " dpi";
  if (escp) text += std::string(text.empty() ? "" : "; ") + "ESC/P bit image, 120 x 72 dpi";
  return text;
}

void decodePrintJob(std::string_view job, const DecodeLimits& limits,
                    const std::function<void(PrintedPage&&)>& onPage) {
  Decoder(job, limits, onPage).run();
}

std::vector<PrintedPage> decodePrintJob(std::string_view job, const DecodeLimits& limits) {
  std::vector<PrintedPage> pages;
  decodePrintJob(job, limits, [&pages](PrintedPage&& page) { pages.push_back(std::move(page)); });
  return pages;
}

}  // namespace fenk::printview
