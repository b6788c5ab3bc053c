// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-portlab-check: compares what a scenario left on the host's simulated adapter
// with what it left in the port lab's guest, on a real driver.
//
//   fenk-portlab-check logs HOST_LOG GUEST_LOG
//     The port logs agree access by access once each wait on a status line (a run of
//     reads of base + 1) counts as one step, whatever the values and count of its reads,
//     and once a block of accesses repeated back to back (the passes of update mode and
//     of data logging) counts as one: the number of passes may differ, every pass must
//     be the same sequence. A wait may have no reads at all on one side (ESC came
//     before the line was read again). Lines that are no access are passed over.
//   fenk-portlab-check wire GUEST_LOG WIRE_LOG
//     The program's log, its accesses to the port at 0x378, against what QEMU's port
//     saw (tools/portlab/run's wire.log), access by access and value by value, status
//     reads included. What the driver does differently is allowed: a control read is
//     answered from the driver's copy and never reaches the port, a control write
//     reaches it with the four line bits written and the others as the driver keeps
//     them, and the driver writes the control register of its own (on a claim, for
//     the data direction) without changing the line bits.
//   fenk-portlab-check shots HOST_DIR GUEST_DIR [FILE:X,Y,W,H ...]
//     Every PNG shot in HOST_DIR has its twin in GUEST_DIR, equal pixel for pixel
//     except inside the named rectangles (values that only the timing decides).
//   fenk-portlab-check jobs HOST_JOB GUEST_JOB ROWS
//     Two printer jobs decode to the same pages, dot for dot, except for the ROWS dot
//     rows at the top of the upright picture (the page header with its time of day).
//
// Each says what differs, readably, and ends with status 1 when anything does.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ports/adapter_lines.h"
#include "printview/job_decoder.h"
#include "printview/page_picture.h"

namespace {

namespace fs = std::filesystem;

// The status register of one of the three parallel ports.
bool isStatusPort(int port) {
  return fenk::platform::parallelPortIndex(port - fenk::platform::kStatusRegister) >= 0;
}

// The log as steps: each line with its repeat count kept, a status wait as one step.
std::vector<std::string> steps(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "check: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string dir, port, value;
    words >> dir >> port >> value;
    // A line that is no access (a note that a pass repeated N times) adds no step: the
    // number of passes may differ anyway.
    if (dir != "in" && dir != "out") continue;
    const int p = static_cast<int>(std::strtol(port.c_str(), nullptr, 16));
    if (dir == "in" && isStatusPort(p)) {
      const std::string wait = "wait " + port;
      if (out.empty() || out.back() != wait) out.push_back(wait);
      continue;
    }
    out.push_back(line);
  }
  return out;
}

// Blocks repeated back to back kept once, shortest blocks first.
std::vector<std::string> passesOnce(std::vector<std::string> s) {
  using It = std::vector<std::string>::const_iterator;
  for (std::size_t len = 1; len <= 400 && len * 2 <= s.size(); ++len) {
    std::vector<std::string> out;
    std::size_t i = 0;
    auto at = [&](std::size_t k) -> It { return s.cbegin() + static_cast<long>(k); };
    while (i < s.size()) {
      if (i + 2 * len <= s.size() && std::equal(at(i), at(i + len), at(i + len))) {
        out.insert(out.end(), at(i), at(i + len));
        std::size_t j = i + len;
        while (j + len <= s.size() && std::equal(at(i), at(i + len), at(j))) j += len;
        i = j;
      } else {
        out.push_back(s[i++]);
      }
    }
    s.swap(out);
  }
  return s;
}

bool isWait(const std::string& step) {
  return step.rfind("wait ", 0) == 0;
}

using Segment = std::vector<std::string>;

// The steps cut after each wait, pieces repeated back to back kept once: a pass of
// update mode is one piece (its accesses and the wait that ends it).
std::vector<Segment> passes(const std::vector<std::string>& all) {
  std::vector<Segment> out;
  Segment piece;
  auto close = [&] {
    if (!piece.empty() && (out.empty() || out.back() != piece)) out.push_back(piece);
    piece.clear();
  };
  for (const auto& step : all) {
    piece.push_back(step);
    if (isWait(step)) close();
  }
  close();
  return out;
}

std::string joined(const Segment& piece) {
  std::string text;
  for (const auto& step : piece) text += "    " + step + "\n";
  return text;
}

int compareLogs(const std::string& hostPath, const std::string& guestPath) {
  const auto a = passes(steps(hostPath));
  const auto b = passes(steps(guestPath));
  // ESC may end the passes on one side after a pass and before the status line is read
  // again, on the other side during the wait: that side's next piece then starts with
  // the repeated pass without its wait (a wait of no reads).
  auto emptyWaitThen = [](const Segment& previous, const Segment& longer, const Segment& other) {
    if (previous.empty() || !isWait(previous.back())) return false;
    const std::size_t n = previous.size() - 1;
    return longer.size() == n + other.size() &&
           std::equal(previous.begin(), previous.end() - 1, longer.begin()) &&
           std::equal(other.begin(), other.end(), longer.begin() + static_cast<long>(n));
  };
  std::size_t i = 0, emptyWaits = 0;
  // Within a piece, the passes of data logging (blocks repeated back to back) may
  // differ in number.
  for (; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i] || passesOnce(a[i]) == passesOnce(b[i])) continue;
    if (i > 0 && (emptyWaitThen(a[i - 1], a[i], b[i]) || emptyWaitThen(b[i - 1], b[i], a[i]))) {
      ++emptyWaits;
      continue;
    }
    break;
  }
  if (i == a.size() && i == b.size()) {
    std::printf("logs agree: %zu passes and pieces, %zu waits of no reads\n", a.size(), emptyWaits);
    return 0;
  }
  std::printf("logs differ in piece %zu (pieces end with a wait on the status line):\n", i + 1);
  if (i > 0) std::printf("  the piece before, on both:\n%s", joined(a[i - 1]).c_str());
  std::printf("  host:\n%s", i < a.size() ? joined(a[i]).c_str() : "    (end)\n");
  std::printf("  guest:\n%s", i < b.size() ? joined(b[i]).c_str() : "    (end)\n");
  return 1;
}

// One line of a log: an access and how many times it came in a row.
struct Access {
  bool out = false;
  int port = 0, value = 0;
  long long count = 1;
  int line = 0;  // its line in the file
  std::string text() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s 0x%03X 0x%02X", out ? "out" : "in", port, value);
    return buf;
  }
};

// The accesses of a log to the registers of the port at `base`, in order.
std::vector<Access> accesses(const std::string& path, int base) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "check: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<Access> out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    std::string dir, port, value, times;
    words >> dir >> port >> value >> times;
    if (dir != "in" && dir != "out") continue;
    Access a;
    a.out = dir == "out";
    a.port = static_cast<int>(std::strtol(port.c_str(), nullptr, 16));
    a.value = static_cast<int>(std::strtol(value.c_str(), nullptr, 16));
    if (times.size() > 1 && times[0] == 'x') a.count = std::atoll(times.c_str() + 1);
    a.line = n;
    if (a.port - base >= 0 && a.port - base < fenk::platform::kPortRegisters) out.push_back(a);
  }
  return out;
}

int compareWire(const std::string& logPath, const std::string& wirePath) {
  constexpr int kBase = 0x378;
  constexpr int kControl = kBase + fenk::platform::kControlRegister;
  constexpr int kLineBits = 0x0F;
  std::vector<Access> log = accesses(logPath, kBase), wire = accesses(wirePath, kBase);
  std::size_t i = 0, j = 0;
  long long matched = 0, copies = 0, ownWrites = 0;
  int lineBits = -1;  // the line bits of the control register on the wire, −1 unknown
  // The driver's own control writes, which keep the line bits, are passed over.
  auto passOwnWrites = [&] {
    while (j < wire.size() && wire[j].out && wire[j].port == kControl &&
           (lineBits < 0 || (wire[j].value & kLineBits) == lineBits)) {
      lineBits = wire[j].value & kLineBits;
      ownWrites += wire[j].count;
      ++j;
    }
  };
  auto differ = [&](const std::string& why) {
    std::printf("the program's log and the wire differ: %s\n", why.c_str());
    std::printf("  program, line %d: %s\n", i < log.size() ? log[i].line : 0,
                i < log.size() ? log[i].text().c_str() : "(end)");
    std::printf("  wire, line %d: %s\n", j < wire.size() ? wire[j].line : 0,
                j < wire.size() ? wire[j].text().c_str() : "(end)");
    std::printf("  (%lld accesses agreed before)\n", matched);
    return 1;
  };
  while (i < log.size()) {
    Access& p = log[i];
    if (!p.out && p.port == kControl) {  // answered from the driver's copy
      copies += p.count;
      ++i;
      continue;
    }
    // A control write that keeps the line bits may be the program's as well as the
    // driver's: the program's own comes first.
    if (!(p.out && p.port == kControl && (p.value & kLineBits) == lineBits)) passOwnWrites();
    if (j == wire.size()) return differ("the wire ends before the program's log");
    Access& w = wire[j];
    const bool same = p.out == w.out && p.port == w.port &&
                      (p.out && p.port == kControl ? (p.value & kLineBits) == (w.value & kLineBits)
                                                   : p.value == w.value);
    if (!same) return differ("another access, or another value");
    if (p.out && p.port == kControl) lineBits = w.value & kLineBits;
    const long long n = std::min(p.count, w.count);
    matched += n;
    if ((p.count -= n) == 0) ++i;
    if ((w.count -= n) == 0) ++j;
  }
  passOwnWrites();
  if (j < wire.size()) return differ("the wire goes on after the program's log");
  std::printf(
      "the program's log and the wire agree: %lld accesses, %lld control reads from the "
      "driver's copy, %lld control writes of the driver's own\n",
      matched, copies, ownWrites);
  return 0;
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // palette indexes, row by row
};

bool readPng(const fs::path& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return false;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(rgb.size() / 3);
  // The colour as one number per pixel is enough to compare and to map.
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint8_t>((rgb[3 * i] >> 6) << 4 |
                                                (rgb[3 * i + 1] >> 6) << 2 | (rgb[3 * i + 2] >> 6));
  return true;
}

struct Rect {
  int x, y, w, h;
  bool holds(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A character map of the region that differs: '.' equal, '#' different.
template <typename Differs>
void showMap(int x0, int y0, int x1, int y1, Differs differs) {
  const int stepX = std::max(1, (x1 - x0 + 79) / 80), stepY = std::max(1, (y1 - y0 + 39) / 40);
  std::printf("  region x %d..%d, y %d..%d (one character per %d x %d):\n", x0, x1, y0, y1, stepX,
              stepY);
  for (int y = y0; y <= y1; y += stepY) {
    std::string row = "  ";
    for (int x = x0; x <= x1; x += stepX) {
      bool d = false;
      for (int yy = y; yy < y + stepY && yy <= y1; ++yy)
        for (int xx = x; xx < x + stepX && xx <= x1; ++xx) d = d || differs(xx, yy);
      row += d ? '#' : '.';
    }
    std::printf("%s\n", row.c_str());
  }
}

int compareShots(const fs::path& hostDir, const fs::path& guestDir,
                 const std::multimap<std::string, Rect>& allowed) {
  int bad = 0, count = 0;
  std::vector<fs::path> shots;
  for (const auto& e : fs::directory_iterator(hostDir))
    if (e.path().extension() == ".png") shots.push_back(e.path());
  std::sort(shots.begin(), shots.end());
  for (const auto& hostShot : shots) {
    const std::string name = hostShot.filename().string();
    Image a, b;
    if (!readPng(hostShot, a) || !readPng(guestDir / name, b)) {
      std::printf("shot %s: missing or unreadable in one of the runs\n", name.c_str());
      bad = 1;
      continue;
    }
    ++count;
    if (a.width != b.width || a.height != b.height) {
      std::printf("shot %s: %dx%d against %dx%d\n", name.c_str(), a.width, a.height, b.width,
                  b.height);
      bad = 1;
      continue;
    }
    auto differs = [&](int x, int y) {
      for (auto [it, end] = allowed.equal_range(name); it != end; ++it)
        if (it->second.holds(x, y)) return false;
      const auto i = static_cast<std::size_t>(y * a.width + x);
      return a.pixels[i] != b.pixels[i];
    };
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (differs(x, y)) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 >= 0) {
      std::printf("shot %s differs:\n", name.c_str());
      showMap(x0, y0, x1, y1, differs);
      bad = 1;
    }
  }
  if (!bad) std::printf("shots agree: %d\n", count);
  return bad;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "check: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), {}};
}

int compareJobs(const std::string& hostJob, const std::string& guestJob, int headerRows) {
  using fenk::printview::Orientation;
  using fenk::printview::PagePicture;
  const auto a = fenk::printview::decodePrintJob(slurp(hostJob));
  const auto b = fenk::printview::decodePrintJob(slurp(guestJob));
  if (a.size() != b.size() || a.empty()) {
    std::printf("jobs: %zu pages against %zu\n", a.size(), b.size());
    return 1;
  }
  int bad = 0;
  for (std::size_t p = 0; p < a.size(); ++p) {
    const PagePicture pa(a[p], Orientation::upright), pb(b[p], Orientation::upright);
    if (pa.width() != pb.width() || pa.height() != pb.height()) {
      std::printf("page %zu: %dx%d dots against %dx%d\n", p + 1, pa.width(), pa.height(),
                  pb.width(), pb.height());
      bad = 1;
      continue;
    }
    // The page's first inked row is where the dump, and its header row, begins.
    int top = 0;
    while (top < pa.height()) {
      bool ink = false;
      for (int x = 0; x < pa.width() && !ink; ++x) ink = pa.ink(x, top);
      if (ink) break;
      ++top;
    }
    auto differs = [&](int x, int y) {
      return y >= top + headerRows && pa.ink(x, y) != pb.ink(x, y);
    };
    int x0 = pa.width(), y0 = pa.height(), x1 = -1, y1 = -1, headerDots = 0;
    for (int y = 0; y < pa.height(); ++y)
      for (int x = 0; x < pa.width(); ++x) {
        if (y < top + headerRows && pa.ink(x, y) != pb.ink(x, y)) ++headerDots;
        if (differs(x, y)) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      }
    std::printf("page %zu: %dx%d dots, %d differing dots in the header rows %d..%d\n", p + 1,
                pa.width(), pa.height(), headerDots, top, top + headerRows - 1);
    if (x1 >= 0) {
      std::printf("page %zu differs below the header:\n", p + 1);
      showMap(x0, y0, x1, y1, differs);
      bad = 1;
    }
  }
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "logs" && argc == 4) return compareLogs(argv[2], argv[3]);
  if (command == "wire" && argc == 4) return compareWire(argv[2], argv[3]);
  if (command == "shots" && argc >= 4) {
    std::multimap<std::string, Rect> allowed;
    for (int i = 4; i < argc; ++i) {
      const std::string arg = argv[i];
      const auto colon = arg.find(':');
      Rect r{};
      if (colon == std::string::npos ||
          std::sscanf(arg.c_str() + colon + 1, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4) {
        std::fprintf(stderr, "check: %s is no FILE:X,Y,W,H\n", arg.c_str());
        return 2;
      }
      allowed.emplace(arg.substr(0, colon), r);
    }
    return compareShots(argv[2], argv[3], allowed);
  }
  if (command == "jobs" && argc == 5) return compareJobs(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr,
               "usage: fenk-portlab-check logs HOST GUEST | wire GUEST WIRE | shots HOST_DIR "
               "GUEST_DIR [FILE:X,Y,W,H...] | jobs HOST GUEST ROWS\n");
  return 2;
}
