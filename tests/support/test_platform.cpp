// The test platform builder and the shared test rig.
#include "support/test_platform.h"

#include "platform/headless/video_headless.h"
#include "platform/screen/fonts.h"
#include "support/glyph_reader.h"
#include "support/test_files.h"

namespace fenk::test {

std::int64_t FixedTime::monotonic_ms() const {
  static const auto start = platform::makeSystemTimeSource();
  return start->monotonic_ms();
}

TestPlatform makeTestPlatform(TestPlatformOptions options) {
  TestPlatform made;
  platform::PlatformParts parts;
  parts.video = options.video ? std::move(options.video) : platform::makeHeadlessVideo();
  if (options.sound) {
    parts.sound = std::move(options.sound);
  } else {
    auto sound = std::make_unique<RecordingSound>();
    made.sound = sound.get();
    parts.sound = std::move(sound);
  }
  if (options.time) {
    parts.time = std::move(options.time);
  } else {
    auto time = std::make_unique<FixedTime>();
    made.time = time.get();
    parts.time = std::move(time);
  }
  parts.font = std::make_unique<platform::Font8x8>(platform::builtinFont());
  parts.printerRoutes = std::move(options.printerRoutes);
  parts.commandLine = std::move(options.commandLine);
  parts.textOut = options.textOut;
  made.io = std::make_unique<platform::Platform>(std::move(parts));
  return made;
}

void openTestScreen(platform::Platform& io) {
  io.screen.openGraphics();
  io.screen.setTextGrid(43);
  io.screen.setScreenPages(0, 0);
}

void recordFailures(platform::Platform& io, state::ScopeState& s, std::vector<int>& trapped) {
  io.trap.install([&s, &trapped](int n) {
    trapped.push_back(n);
    s.errorFlag = state::kTrue;
  });
}

TestRig::TestRig() : state(std::make_unique<state::ScopeState>()), s(*state) {
  oldDir = std::filesystem::current_path();
  dir = freshFolder("fenk-test");
  std::filesystem::current_path(dir);

  TestPlatformOptions options;
  options.textOut = &textOut;
  TestPlatform made = makeTestPlatform(std::move(options));
  io = std::move(made.io);
  sound = made.sound;
  time = made.time;
  io->keys.setOnStarved([](const std::string&) { throw KeysExhausted{}; });
  recordFailures(*io, s, trapped);
  openTestScreen(*io);
}

TestRig::~TestRig() {
  std::error_code ec;
  std::filesystem::current_path(oldDir, ec);
  std::filesystem::remove_all(dir, ec);
}

void TestRig::keys(std::initializer_list<std::string> ks) {
  for (const auto& k : ks) io->keys.pushKey(k);
}

void TestRig::type(std::string_view text) {
  for (char c : text) io->keys.pushKey(std::string(1, c));
}

std::string TestRig::rowText(int row, int page) const {
  return test::rowText(io->screen, row, page);
}

}  // namespace fenk::test
