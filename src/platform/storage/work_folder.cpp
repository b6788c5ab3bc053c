// Making, filling and entering the work folder.
#include "platform/storage/work_folder.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace fenk::platform {

namespace fs = std::filesystem;

fs::path examplesFolder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path installed = (program.parent_path() / FENK_EXAMPLES_FROM_BINDIR).lexically_normal();
  // A program run from its build folder (./run.sh runs build-run/fenk) has them beside it.
  const fs::path built = program.parent_path() / "examples";
  if (!fs::is_directory(installed, ec) && fs::is_directory(built, ec)) return built;
  return installed;
}

namespace {

// Copies the examples' files into `folder`; one line on standard error for each that
// cannot be copied.
void copyExamples(const fs::path& folder) {
  const fs::path examples = examplesFolder();
  std::error_code ec;
  if (examples.empty() || !fs::is_directory(examples, ec)) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(examples, ec))
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  for (const fs::path& file : files) {
    std::error_code copyError;
    fs::copy_file(file, folder / file.filename(), fs::copy_options::skip_existing, copyError);
    if (copyError)
      reportToStandardError("fenk: cannot copy the example " + shownValue(file.string()) +
                            " into " + shownValue(folder.string()) + ": " + copyError.message());
  }
}

}  // namespace

bool enterWorkFolder(const std::string& setting, std::string& error) {
  fs::path folder = setting;
  if (setting == "~" || setting.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      error = "FENK_HOME_FOLDER: " + quotedValue(setting) + " starts with ~ but HOME is not set";
      return false;
    }
    folder = fs::path(home) / setting.substr(setting.size() > 1 ? 2 : 1);
  }
  std::error_code ec;
  const bool made = fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + shownValue(folder.string()) +
            " (FENK_HOME_FOLDER): " + ec.message();
    return false;
  }
  if (made) copyExamples(folder);
  fs::current_path(folder, ec);
  if (ec) {
    error = "cannot work in the folder " + shownValue(folder.string()) +
            " (FENK_HOME_FOLDER): " + ec.message();
    return false;
  }
  return true;
}

}  // namespace fenk::platform
