// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the text-field reader over any file. The input is the file; its bytes
// also choose the kind of each read (integer, Fixed4, string or whole line). Every
// read either takes at least one byte or fails with 62 leaving its target as it was,
// so a read fails after at most as many reads as the file has bytes; no field keeps a
// NUL, no line holds a line end. The first bytes, taken as an integer and a Fixed4,
// must also come back unchanged through a written file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_rig.h"
#include "platform/storage/text_forms.h"

namespace {

using fenk::fuzz::FuzzRig;
using fenk::state::Fixed4;

void checkRoundTrip(FuzzRig& rig, std::vector<int>& trapped, const std::uint8_t* data,
                    std::size_t size) {
  std::int64_t raw = 0;
  std::memcpy(&raw, data, std::min<std::size_t>(size, sizeof raw));
  std::int16_t whole = 0;
  std::memcpy(&whole, data, std::min<std::size_t>(size, sizeof whole));
  auto& files = rig.io->files;
  files.openFile("TRIP.TXT", fenk::platform::FileMode::Output);
  files.writeTextLine(whole);
  files.writeTextLine(Fixed4::fromRaw(raw));
  files.closeFiles();
  std::int16_t wholeBack = 0;
  Fixed4 fixedBack;
  files.openFile("TRIP.TXT", fenk::platform::FileMode::Input);
  files.readTextField(wholeBack);
  files.readTextField(fixedBack);
  files.closeFiles();
  FENK_FUZZ_CHECK(trapped.empty());
  FENK_FUZZ_CHECK(wholeBack == whole);
  FENK_FUZZ_CHECK(fixedBack.raw() == raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenk::fuzz::clearFuzzFolder();
  FuzzRig& rig = fenk::fuzz::nextRig();
  std::vector<int> trapped;
  rig.io->trap.install([&trapped](int n) { trapped.push_back(n); });
  checkRoundTrip(rig, trapped, data, size);

  fenk::test::spit(fenk::fuzz::fuzzFolder() / "FIELDS.TXT",
                   std::string_view(reinterpret_cast<const char*>(data), size));
  auto& files = rig.io->files;
  files.openFile("FIELDS.TXT", fenk::platform::FileMode::Input);
  FENK_FUZZ_CHECK(trapped.empty());
  bool failed = false;
  for (std::size_t k = 0; k <= size && !failed; ++k) {
    const int kind = size == 0 ? 0 : data[(k * 7) % size] % 4;
    const std::size_t before = trapped.size();
    switch (kind) {
      case 0: {
        std::int16_t v = 12345;
        files.readTextField(v);
        failed = trapped.size() != before;
        FENK_FUZZ_CHECK(!failed || v == 12345);
        break;
      }
      case 1: {
        Fixed4 v = Fixed4::fromRaw(777);
        files.readTextField(v);
        failed = trapped.size() != before;
        FENK_FUZZ_CHECK(!failed || v.raw() == 777);
        break;
      }
      case 2: {
        std::string v = "unchanged";
        files.readTextField(v);
        failed = trapped.size() != before;
        FENK_FUZZ_CHECK(failed ? v == "unchanged" : v.find('\0') == std::string::npos);
        break;
      }
      default: {
        std::string v = "unchanged";
        files.readTextLine(v);
        failed = trapped.size() != before;
        FENK_FUZZ_CHECK(failed ? v == "unchanged" : v.find_first_of("\r\n") == std::string::npos);
        break;
      }
    }
  }
  FENK_FUZZ_CHECK(failed);
  FENK_FUZZ_CHECK(trapped.size() == 1 && trapped.front() == 62);
  files.closeFiles();
  rig.checkState();
  rig.io->trap.install([](int) {});
  return 0;
}
