// What the end-to-end tests share around a run of the fenk binary: a fresh folder for
// it to work in, and its files read back whole.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fenk::test {

// The whole of file `p`, or "" when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A new, empty folder in the temporary folder, named `prefix`-<process>-<count>.
inline std::filesystem::path freshRunFolder(const std::string& prefix) {
  static int counter = 0;
  const auto dir = std::filesystem::temp_directory_path() /
                   (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace fenk::test
