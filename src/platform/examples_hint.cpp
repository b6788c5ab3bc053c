// SPDX-License-Identifier: GPL-3.0-or-later
// examplesHintFor and examplesHint.
#include "platform/examples_hint.h"

#include <unistd.h>

#include "platform/storage/work_folder.h"

namespace fenk::platform {

namespace fs = std::filesystem;

namespace {

bool holdsWaveform(const fs::path& folder) {
  std::error_code ec;
  // With `ec` given, a folder that cannot be opened yields an empty range instead of an exception,
  // and so counts as holding no waveform.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string extension = entry.path().extension().string();
    // Only ASCII letters are raised, whatever the locale, so wave.dsc and WAVE.Dsc both match.
    for (char& c : extension)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (extension == ".DSC") return true;
  }
  return false;
}

}  // namespace

std::string examplesHintFor(const fs::path& folder, const fs::path& examples) {
  std::error_code ec;
  // The folder is scanned last, only once there are examples to point to.
  if (examples.empty() || !fs::is_directory(examples, ec) || holdsWaveform(folder)) return "";
  return "this folder holds no waveform to load with L; the examples are in " + examples.string() +
         " (FENK_HOME_FOLDER=~/FENK starts in a folder with a copy of them)";
}

std::string examplesHint() {
  if (::isatty(STDERR_FILENO) != 1) return "";
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  // Without a known current folder there is nothing to judge, so no hint is given.
  return ec ? "" : examplesHintFor(here, examplesFolder());
}

}  // namespace fenk::platform
