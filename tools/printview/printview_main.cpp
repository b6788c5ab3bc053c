// fenk-printview JOBFILE [OUTPREFIX]: shows what a printer would have printed from a
// job that fenk sent to a printer route (LPT1.PRN, say): one PNG per printed page,
// OUTPREFIX-1.png, OUTPREFIX-2.png, …, black dots on white paper at one image pixel
// per printer dot. OUTPREFIX defaults to JOBFILE without its extension. Exit status:
// 0 when at least one page was written, 1 otherwise.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/screen/png_writer.h"
#include "printview/job_decoder.h"

namespace {

constexpr std::uint8_t kInk = 0;     // black
constexpr std::uint8_t kPaper = 15;  // white

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: fenk-printview JOBFILE [OUTPREFIX]\n";
    return 1;
  }
  const std::string jobPath = argv[1];
  std::ifstream in(jobPath, std::ios::binary);
  if (!in) {
    std::cerr << "fenk-printview: cannot read " << jobPath << "\n";
    return 1;
  }
  const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string prefix =
      argc == 3 ? argv[2] : std::filesystem::path(jobPath).replace_extension().string();

  const auto pages = fenk::printview::decodePrintJob(job);
  if (pages.empty()) {
    std::cerr << "fenk-printview: no printed page in " << jobPath << "\n";
    return 1;
  }
  int written = 0;
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const auto& page = pages[n];
    std::vector<std::uint8_t> pixels(page.ink.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = page.ink[i] ? kInk : kPaper;
    const std::string out = prefix + "-" + std::to_string(n + 1) + ".png";
    std::string error;
    if (!fenk::platform::writeIndexedPng(out, pixels.data(), page.width, page.height, error)) {
      std::cerr << "fenk-printview: " << out << ": " << error << "\n";
      continue;
    }
    std::cout << out << ": " << page.width << " x " << page.height << " dots, "
              << page.description() << "\n";
    ++written;
  }
  return written > 0 ? 0 : 1;
}
