// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a journal of an interrupted save holding any bytes (the input), found
// by the next look-up in its folder. Whatever it says, finishing it only moves the
// folder's hidden temporary files onto names in that folder: no file outside the
// folder changes, no ordinary file disappears, and no contents appear that were not
// there before.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_rig.h"

namespace {

using Folder = std::map<std::string, std::string>;

Folder folderOf(const std::filesystem::path& dir) {
  Folder f;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file())
      f[e.path().filename().string()] = fenk::test::slurp(dir / e.path().filename());
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenk::fuzz::clearFuzzFolder();
  const auto root = fenk::fuzz::fuzzFolder();
  std::filesystem::create_directory(root / "D");
  fenk::test::spit(root / "OUTSIDE.DSC", "outside");
  const std::string journal = ".~WAVE.DSC.commit";
  const Folder before = {{"WAVE.DSC", "old dsc"},
                         {"WAVE.WAV", "old wav"},
                         {".~WAVE.DSC.1.0", "new dsc"},
                         {".~WAVE.WAV.1.1", "new wav"},
                         {".~other", "other"},
                         {journal, std::string(reinterpret_cast<const char*>(data), size)}};
  for (const auto& [name, bytes] : before) fenk::test::spit(root / "D" / name, bytes);

  fenk::fuzz::FuzzRig& rig = fenk::fuzz::nextRig();
  rig.io->trap.install([](int) { FENK_FUZZ_CHECK(false); });
  rig.io->files.fileExists("D\\wave.dsc");
  rig.checkState();

  FENK_FUZZ_CHECK(fenk::test::slurp(root / "OUTSIDE.DSC") == "outside");
  FENK_FUZZ_CHECK(folderOf(root).size() == 1);
  std::set<std::string> contents;
  for (const auto& [name, bytes] : before) contents.insert(bytes);
  const Folder after = folderOf(root / "D");
  for (const auto& [name, bytes] : after) {
    FENK_FUZZ_CHECK(contents.count(bytes) == 1);
    FENK_FUZZ_CHECK(name != journal || bytes == before.at(journal));
  }
  for (const auto& [name, bytes] : before)
    if (name.substr(0, 2) != ".~") FENK_FUZZ_CHECK(after.count(name) == 1);
  return 0;
}
