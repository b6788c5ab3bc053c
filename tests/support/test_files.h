// Whole-file reads and writes, a folder's listing, fresh temporary folders, and
// commands run by the shell: what the tests, benchmarks and fuzz targets do with files
// and programs around the program's own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace fenk::test {

// The whole of file `p`, or "" when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` as the whole of file `p`.
inline void spit(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in folder `dir`.
inline std::set<std::string> entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// A new, empty folder in the temporary folder, named `prefix`-<process>-<count>.
inline std::filesystem::path freshFolder(const std::string& prefix) {
  static std::atomic<int> counter{0};
  const auto dir = std::filesystem::temp_directory_path() /
                   (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// What a command run by runShell did: its exit status (-1 when a signal ended it)
// and what it wrote to standard output and error.
struct ShellRun {
  int status = -1;
  std::string out, err;
};

// Runs `command` with /bin/sh in folder `dir`. Its standard output and error are
// caught in files outside `dir`, so the folder holds only what the command made.
inline ShellRun runShell(const std::filesystem::path& dir, const std::string& command) {
  static std::atomic<int> counter{0};
  const auto catchIn = std::filesystem::temp_directory_path() /
                       ("fenk-shell-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  const std::string out = catchIn.string() + ".out", err = catchIn.string() + ".err";
  const std::string line =
      "cd '" + dir.string() + "' && { " + command + "; } >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(line.c_str());
  ShellRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  std::error_code ec;
  std::filesystem::remove(out, ec);
  std::filesystem::remove(err, ec);
  return r;
}

}  // namespace fenk::test
