// What the end-to-end tests share around a run of the fenk binary. The file helpers
// (whole-file reads and writes, fresh folders) are support/test_files.h's; the name
// freshRunFolder stays for the tests that use it.
#pragma once

#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace fenk::test {

// A new, empty folder for a run: freshFolder's.
inline std::filesystem::path freshRunFolder(const std::string& prefix) {
  return freshFolder(prefix);
}

}  // namespace fenk::test
