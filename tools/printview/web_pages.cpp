// SPDX-License-Identifier: GPL-3.0-or-later
// fenk-printview's decoder for the web edition's page: the pages of a printer job in the
// work folder, upright as fenk-printview shows them, one byte per dot (1 ink, 0 paper),
// with their resolution, for the page to draw and offer as PNG pictures and PDF pages.
// The pages stay until the next decode or fenk_web_job_release.
//
// Any bytes decode to something, so a file is taken for a printer job only when it
// begins as each of fenk's dumps begins, with a printer command (ESC), and prints at
// least one page; a file named .PRN that holds anything else is said to be no job
// rather than shown as pages of noise.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "printview/job_decoder.h"
#include "printview/page_picture.h"

namespace {

struct UprightPage {
  int width = 0;
  int height = 0;
  int dpiX = 0;
  int dpiY = 0;
  std::vector<unsigned char> ink;
};

constexpr char kEsc = 27;

std::vector<UprightPage> pages;

const UprightPage* pageAt(int i) {
  return i >= 0 && static_cast<std::size_t>(i) < pages.size() ? &pages[static_cast<std::size_t>(i)]
                                                              : nullptr;
}

}  // namespace

extern "C" {

// Decodes the job in `path`: the number of its pages; 0 when it cannot be read, −1 when
// it is no printer job.
int fenk_web_decode_job(const char* path) {
  using namespace fenk::printview;
  pages.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (job.empty() || job.front() != kEsc) return -1;
  decodePrintJob(job, DecodeLimits{}, [](PrintedPage&& page) {
    const PagePicture picture(page, Orientation::upright);
    UprightPage up;
    up.width = picture.width();
    up.height = picture.height();
    up.dpiX = picture.dpiX();
    up.dpiY = picture.dpiY();
    up.ink.resize(static_cast<std::size_t>(up.width) * static_cast<std::size_t>(up.height));
    for (int y = 0; y < up.height; ++y)
      for (int x = 0; x < up.width; ++x)
        up.ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(up.width) +
               static_cast<std::size_t>(x)] = picture.ink(x, y) ? 1 : 0;
    pages.push_back(std::move(up));
  });
  return pages.empty() ? -1 : static_cast<int>(pages.size());
}

int fenk_web_job_page_width(int i) {
  return pageAt(i) ? pageAt(i)->width : 0;
}
int fenk_web_job_page_height(int i) {
  return pageAt(i) ? pageAt(i)->height : 0;
}
int fenk_web_job_page_dpi_x(int i) {
  return pageAt(i) ? pageAt(i)->dpiX : 0;
}
int fenk_web_job_page_dpi_y(int i) {
  return pageAt(i) ? pageAt(i)->dpiY : 0;
}
const unsigned char* fenk_web_job_page_ink(int i) {
  return pageAt(i) ? pageAt(i)->ink.data() : nullptr;
}
void fenk_web_job_release() {
  pages.clear();
}

}  // extern "C"
