// SPDX-License-Identifier: GPL-3.0-or-later
// The directions of the house, read from the includes of src/:
//
//   state ← platform ← subsystems (console, display, adapter, files, print) ← app ← main
//
// Each layer may include only the layers of its row in kAllowed; the platform's own
// folders (screen, input, storage, ports, codecs) count as one layer, and its backends
// (platform/sdl, platform/headless, platform/ppdev, platform/web) are layers of their own that only
// main.cpp names (the desktop program's main, and the web edition's). SDL's headers belong
// to platform/sdl alone, emscripten's to platform/web. Besides, the program's folders reach the
// machine only through the platform: none of them includes file streams, clocks or
// threads, or calls the C library's file and console output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::set<std::string>> kAllowed = {
    {"state", {"state"}},
    {"platform", {"state", "platform"}},
    {"platform/headless", {"state", "platform", "platform/headless"}},
    {"platform/sdl", {"state", "platform", "platform/sdl"}},
    {"platform/ppdev", {"state", "platform", "platform/ppdev"}},
    {"platform/web", {"state", "platform", "platform/headless", "platform/web"}},
    {"console", {"state", "platform", "console"}},
    {"display", {"state", "platform", "display"}},
    {"adapter", {"state", "platform", "console", "display", "adapter"}},
    {"files", {"state", "platform", "console", "files"}},
    {"print", {"state", "platform", "console", "print"}},
    {"app", {"state", "platform", "console", "display", "adapter", "files", "print", "app"}},
    {"main",
     {"state", "platform", "platform/headless", "platform/sdl", "platform/ppdev", "platform/web",
      "console", "display", "adapter", "files", "print", "app"}},
};

// The layer of a path relative to src/ ("platform/storage/dos_names.h" is in "platform").
std::string layerOf(const fs::path& relative) {
  auto part = relative.begin();
  if (part == relative.end()) return "";
  const std::string first = part->string();
  if (first == "main.cpp") return "main";
  if (first != "platform") return first;
  if (++part == relative.end()) return "platform";
  const std::string second = part->string();
  if (second == "sdl" || second == "headless" || second == "ppdev" || second == "web")
    return "platform/" + second;
  return "platform";
}

// Every include of the tree under `src` that goes against the directions, as
// "file:line: #include ...".
std::vector<std::string> wrongIncludes(const fs::path& src) {
  const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  const std::regex sdl(R"(^\s*#\s*include\s*<SDL[^>]*>)");
  const std::regex emscripten(R"(^\s*#\s*include\s*<emscripten[^>]*>)");
  std::vector<std::string> hits;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), src);
    const std::string layer = layerOf(relative);
    const auto allowed = kAllowed.find(layer);
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      bool wrong = false;
      if (std::regex_search(line, m, quoted)) {
        const std::string target = layerOf(fs::path(m[1].str()));
        wrong = allowed == kAllowed.end() || allowed->second.count(target) == 0;
      } else if (std::regex_search(line, sdl)) {
        wrong = layer != "platform/sdl";
      } else if (std::regex_search(line, emscripten)) {
        wrong = layer != "platform/web";
      }
      if (wrong) hits.push_back(relative.string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

std::string listed(const std::vector<std::string>& lines) {
  std::ostringstream out;
  for (const auto& line : lines) out << line << "\n";
  return out.str();
}

TEST(Boundary, EveryIncludeFollowsTheDirections) {
  const auto hits = wrongIncludes(fs::path(FENK_SOURCE_DIR) / "src");
  EXPECT_TRUE(hits.empty()) << listed(hits);
}

TEST(Boundary, AnIncludeAgainstTheDirectionsIsFound) {
  const auto hits =
      wrongIncludes(fs::path(FENK_SOURCE_DIR) / "tests" / "app" / "boundary_fixture" / "src");
  const std::vector<std::string> expected = {
      "console/reaches_up.h:4: #include \"app/startup.h\"",
      "platform/storage/names_a_backend.h:10: #include \"platform/sdl/window_sdl.h\"",
      "platform/storage/names_a_backend.h:11: #include \"platform/web/web_platform.h\"",
      "platform/storage/names_a_backend.h:5: #include <SDL.h>",
      "platform/storage/names_a_backend.h:6: #include <emscripten.h>",
      "platform/storage/names_a_backend.h:8: #include \"platform/ppdev/port_ppdev.h\"",
      "state/reaches_up.h:4: #include \"platform/trap.h\"",
  };
  EXPECT_EQ(hits, expected) << listed(hits);
}

TEST(Boundary, ProgramFoldersUseOnlyThePlatform) {
  const std::regex forbidden(
      R"(#\s*include\s*[<"](SDL[^>"]*|fstream|chrono|thread)[>"]|\b(fopen|printf|fprintf|puts|system|popen)\s*\()");
  std::vector<std::string> hits;
  for (const char* folder : {"state", "app", "console", "display", "adapter", "files", "print"}) {
    auto root = fs::path(FENK_SOURCE_DIR) / "src" / folder;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, forbidden))
          hits.push_back(entry.path().string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  EXPECT_TRUE(hits.empty()) << listed(hits);
}

}  // namespace
