// The program's own folders reach the machine only through the platform: none of
// them includes SDL, file streams, clocks or threads, or calls the C library's file
// and console output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

TEST(Boundary, ProgramFoldersUseOnlyThePlatform) {
  const std::regex forbidden(
      R"(#\s*include\s*[<"](SDL[^>"]*|fstream|chrono|thread)[>"]|\b(fopen|printf|fprintf|puts|system|popen)\s*\()");
  std::vector<std::string> hits;
  for (const char* folder : {"app", "console", "display", "adapter", "files", "print"}) {
    auto root = std::filesystem::path(FENK_SOURCE_DIR) / "src" / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, forbidden))
          hits.push_back(entry.path().string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  std::ostringstream report;
  for (const auto& h : hits) report << h << "\n";
  EXPECT_TRUE(hits.empty()) << report.str();
}

}  // namespace
