// SPDX-License-Identifier: GPL-3.0-or-later
// The test platform builder and the shared test rig.
#include "support/test_platform.h"

#include "support/glyph_reader.h"
#include "support/test_files.h"

namespace fenk::test {

std::int64_t FixedTime::monotonic_ms() const {
  // Only now() stands still: this reading comes from the system time source, created on the first
  // call and shared by every FixedTime.
  static const auto start = platform::makeSystemTimeSource();
  return start->monotonic_ms();
}

TestPlatform makeTestPlatform(TestPlatformOptions options) {
  TestPlatform made;
  if (!options.sound) {
    auto sound = std::make_unique<RecordingSound>();
    // The plain pointer is taken before the move empties `sound`; ownership passes on with the
    // options.
    made.sound = sound.get();
    options.sound = std::move(sound);
  }
  if (!options.time) {
    auto time = std::make_unique<FixedTime>();
    made.time = time.get();
    options.time = std::move(time);
  }
  made.io = platform::makeHeadlessPlatform(std::move(options));
  return made;
}

void recordFailures(platform::Platform& io, state::ScopeState& s, std::vector<int>& trapped) {
  // The trap holds references, so `s` and `trapped` must outlive its last call.
  io.trap.install([&s, &trapped](int n) {
    trapped.push_back(n);
    s.errorFlag = state::kTrue;
  });
}

// `s` can bind to *state because the class declares `state` first.
TestRig::TestRig() : state(std::make_unique<state::ScopeState>()), s(*state) {
  oldDir = std::filesystem::current_path();
  dir = freshFolder("fenk-test");
  std::filesystem::current_path(dir);

  TestPlatformOptions options;
  options.textOut = &textOut;
  auto video = std::make_unique<NoticeRecordingVideo>();
  notices = &video->notices;
  options.video = std::move(video);
  TestPlatform made = makeTestPlatform(std::move(options));
  io = std::move(made.io);
  sound = made.sound;
  time = made.time;
  // Set before the startup screen opens, so a wait for a key there throws too.
  io->keys.setOnStarved([](const std::string&) { throw KeysExhausted{}; });
  recordFailures(*io, s, trapped);
  platform::openStartupScreen(*io);
}

TestRig::~TestRig() {
  std::error_code ec;
  // Leaves the folder before deleting it; the error_code overloads report failure without throwing
  // from the destructor.
  std::filesystem::current_path(oldDir, ec);
  std::filesystem::remove_all(dir, ec);
}

void TestRig::keys(std::initializer_list<std::string> ks) {
  for (const auto& k : ks) io->keys.pushKey(k);
}

void TestRig::type(std::string_view text) {
  // Goes byte by byte: a two-byte UTF-8 character queues two keys.
  for (char c : text) io->keys.pushKey(std::string(1, c));
}

std::string TestRig::rowText(int row, int page) const {
  // Without `test::` the name would find this member, which hides the free function.
  return test::rowText(io->screen, row, page);
}

}  // namespace fenk::test
