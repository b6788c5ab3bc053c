// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz folder, and the start of every fuzz target: libFuzzer's command line made
// independent of the current directory before the target enters its folder.
#include "fuzz_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fenk::fuzz {

namespace {

namespace fs = std::filesystem;

// Made on first use and removed at exit: a static object, so that nothing reads it
// after it has gone (the rigs, made later, are gone before it).
class Folder {
 public:
  Folder() : startedIn_(fs::current_path()) {
    // Memory-backed when the machine has it: the targets write and flush many files.
    fs::path base = fs::temp_directory_path();
    if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm")) base = "/dev/shm";
    // Named for the process, so that whoever ran it can tell it was removed.
    std::string name = (base / ("fenk-fuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path_ = name;
    fs::current_path(path_);
  }
  ~Folder() {
    std::error_code ec;
    fs::current_path(startedIn_, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  const fs::path& startedIn() const { return startedIn_; }

 private:
  fs::path startedIn_;
  fs::path path_;
};

Folder& folder() {
  static Folder f;
  return f;
}

// libFuzzer's flags that name a file or folder.
constexpr std::string_view kPathFlags[] = {
    "artifact_prefix", "exact_artifact_path", "dict",           "merge_control_file",
    "features_dir",    "mutation_graph_file", "data_flow_trace"};

std::string absoluteIn(const fs::path& dir, std::string_view path) {
  if (path.empty() || path.front() == '/') return std::string(path);
  // Joined as text: an artifact prefix is no path of its own ("dir/" or "dir/crash-").
  return dir.string() + "/" + std::string(path);
}

}  // namespace

const fs::path& fuzzFolder() {
  return folder().path();
}

void clearFuzzFolder() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fuzzFolder(), ec)) fs::remove_all(e.path(), ec);
}

}  // namespace fenk::fuzz

// Called by libFuzzer before it reads its flags.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using fenk::fuzz::kPathFlags;
  const std::filesystem::path here = std::filesystem::current_path();
  // Never freed: libFuzzer keeps the command line to the end.
  static auto* const strings = new std::vector<std::string>();
  static auto* const args = new std::vector<char*>();
  strings->reserve(static_cast<std::size_t>(*argc) + 1);  // no moves: args point into them
  bool artifactsNamed = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && !a.empty() && a[0] != '-') {
      a = fenk::fuzz::absoluteIn(here, a);  // a corpus folder or an input file
    } else if (i > 0 && a.size() > 1 && a[0] == '-') {
      const std::size_t eq = a.find('=');
      const std::string name = a.substr(1, eq == std::string::npos ? 0 : eq - 1);
      for (std::string_view flag : kPathFlags) {
        if (name != flag) continue;
        a = a.substr(0, eq + 1) + fenk::fuzz::absoluteIn(here, std::string_view(a).substr(eq + 1));
        artifactsNamed =
            artifactsNamed || flag == "artifact_prefix" || flag == "exact_artifact_path";
        break;
      }
    }
    strings->push_back(std::move(a));
  }
  if (!artifactsNamed) strings->push_back("-artifact_prefix=" + here.string() + "/");
  for (std::string& a : *strings) args->push_back(a.data());
  args->push_back(nullptr);
  *argc = static_cast<int>(strings->size());
  *argv = args->data();
  fenk::fuzz::fuzzFolder();  // made and entered now, before any rig
  return 0;
}
