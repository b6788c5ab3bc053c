// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the fenk binary, headless, driven by key scripts: the closing text and
// exit status, shots as indexed PNG files, and the refusals and early ends of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "e2e/run_folder.h"
#include "platform/screen/ega_display.h"

namespace {

namespace fs = std::filesystem;
using fenk::test::slurp;

using RunResult = fenk::test::ProgramRun;

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fenk::test::freshFolder("fenk-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the binary in the temporary folder, FENK_KEYS naming `keysPath` (unset when
  // empty), with the script written there when there is one.
  RunResult run(const std::optional<std::string>& script, const std::string& keysPath = "k") {
    std::vector<std::string> env = {"FENK_VIDEO=headless", "FENK_KEYS_TIMEOUT=5"};
    if (script) std::ofstream(dir_ / keysPath, std::ios::binary) << *script;
    if (!keysPath.empty()) env.push_back("FENK_KEYS=" + keysPath);
    return fenk::test::runFenk(dir_, {}, fenk::test::environmentWith(env, {"FENK_KEYS"}));
  }
  fs::path dir_;
};

TEST_F(HeadlessRun, ScriptedQuitWritesTheShotsAndEndsWithTheClosingText) {
  RunResult r = run("<shot s.png><page 1 p1.png>\nQ\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err, "");

  // Signature, then IHDR: 640 × 350, 8 bits per index, colour type 3 (palette); then
  // PLTE with the sixteen EGA colours.
  const std::string header = std::string("\x89PNG\r\n\x1a\n", 8) +
                             std::string("\0\0\0\x0dIHDR", 8) +
                             std::string("\0\0\x02\x80\0\0\x01\x5e\x08\x03", 10);
  std::string palette = std::string("\0\0\0\x30PLTE", 8);
  for (std::uint32_t rgb : fenk::platform::kEgaPalette) {
    palette += static_cast<char>(rgb >> 16);
    palette += static_cast<char>(rgb >> 8);
    palette += static_cast<char>(rgb);
  }
  for (const char* shot : {"s.png", "p1.png"}) {
    SCOPED_TRACE(shot);
    const std::string png = slurp(dir_ / shot);
    ASSERT_GT(png.size(), 33u + palette.size());
    EXPECT_EQ(png.substr(0, header.size()), header);
    EXPECT_EQ(png.substr(33, palette.size()), palette);
  }
}

TEST_F(HeadlessRun, BadScriptsAreRefusedBeforeTheRunStarts) {
  struct Case {
    const char* name;
    std::optional<std::string> script;
    const char* keysPath;
    const char* message;
  };
  const Case cases[] = {
      {"unknown name", "Q<nokey>", "k", "fenk: key script k, line 1: unknown key name <nokey>"},
      {"bad code", "\n<code 300>Q", "k",
       "fenk: key script k, line 2: <code N> needs a number from 0 to 255"},
      {"unreadable file", std::nullopt, "missing", "fenk: cannot read the key script missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run(c.script, c.keysPath);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(dir_ / "GORVFENK.CFG"));
  }
}

TEST_F(HeadlessRun, RunThatCanGetNoMoreKeysEndsWithStatus3AndOneLine) {
  struct Case {
    const char* name;
    std::optional<std::string> script;
    const char* keysPath;
    const char* messagePart;
  };
  const Case cases[] = {
      {"script used up", "x", "k", "the key script is used up"},
      {"no script", std::nullopt, "", "no key script (FENK_KEYS)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run(c.script, c.keysPath);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.find("FENK terminated correctly."), std::string::npos);
    EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("fenk: ", 0), 0u);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  }
}

}  // namespace
