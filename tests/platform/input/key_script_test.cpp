// SPDX-License-Identifier: GPL-3.0-or-later
// Key-script parsing: every form of step, and the scripts that are refused.
#include "platform/input/key_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/test_files.h"

namespace fenk::platform {
namespace {

// One word per step: a key as its bytes (control and extended bytes as \NNN), a hold
// as +MS: in front, a shot as [FILE] or [N:FILE].
std::string describe(const std::vector<ScriptStep>& steps) {
  std::string out;
  for (const auto& s : steps) {
    if (!out.empty()) out += ' ';
    if (s.kind == ScriptStep::Kind::Shot) {
      out += '[';
      // A negative page means that the script named none, so "[s.png]" and "[0:p0.png]" stay
      // distinct.
      if (s.page >= 0) out.append(std::to_string(s.page)).append(":");
      out.append(s.file).append("]");
      continue;
    }
    // A hold of 0 is still a hold and is written as +0:, which tells "<wait 0>y" from a plain y.
    if (s.hold_ms) out.append("+").append(std::to_string(*s.hold_ms)).append(":");
    // Unsigned, so that byte 255 prints as \255 and not as a negative number.
    for (unsigned char c : s.key) {
      // Blank is left out of the plain range because it separates the steps here; a blank key
      // appears as \32.
      if (c > 32 && c < 127) {
        out += static_cast<char>(c);
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%u", c);
        out += buf;
      }
    }
  }
  return out;
}

struct Good {
  const char* name;
  std::string_view text;
  const char* steps;
};

TEST(KeyScript, ParsesEveryKindOfStep) {
  // Holds in front of one key are summed, 100 and 50 giving 150, and stay with that key even when
  // a shot stands between them; the shot then comes first in the list. Line breaks vanish even
  // inside a name, while a blank is a key of its own.
  const Good cases[] = {
      {"plain characters, line breaks ignored", "ab\r\nc\nQ", "a b c Q"},
      {"blank is a key", "a b", "a \\32 b"},
      {"control keys in any case", "<Enter><ESC><backspace><TaB>", "\\13 \\27 \\8 \\9"},
      {"extended keys", "<Home><Up><PgUp><Left><Right><End><Down><PgDn><Ins><Del>",
       "\\0G \\0H \\0I \\0K \\0M \\0O \\0P \\0Q \\0R \\0S"},
      {"function keys", "<F1><f5><F10>", "\\0; \\0? \\0D"},
      {"lt and a bare >", "<lt>x>", "< x >"},
      {"codes", "<code 0><code 65><code 255>", "\\0 A \\255"},
      {"holds belong to the next key", "<wait 500>x<wait 0>y z", "+500:x +0:y \\32 z"},
      {"holds add up", "<wait 100><wait 50>x", "+150:x"},
      {"a shot between a hold and its key", "<wait 100><shot a.png>x", "[a.png] +100:x"},
      {"shots of pages, names with blanks", "<shot s.png><page 1 my shot.png>< page  0 p0.png >",
       "[s.png] [1:my shot.png] [0:p0.png]"},
      {"line break inside a name", "<En\r\nter>", "\\13"},
      {"empty script", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyScriptParse p = parseKeyScript(c.text);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(describe(p.steps), c.steps);
  }
}

struct Bad {
  // Only a part of the message, so a case checks the line number just where it spells it out.
  std::string_view text;
  const char* errorPart;
};

TEST(KeyScript, RefusesBadScriptsSayingWhereAndWhat) {
  const Bad cases[] = {
      {"ab<foo>", "line 1: unknown key name <foo>"},
      {"a\nb\r\n<Enter 1>", "line 3: unknown key name <Enter 1>"},
      {"<>", "unknown key name <>"},
      {"<space>", "unknown key name <space>"},
      {"<F11>", "unknown key name <F11>"},
      {"<F0><F01>", "unknown key name <F0>"},
      {"<code 256>", "<code N> needs a number from 0 to 255, not \"256\""},
      {"<code x>", "<code N>"},
      {"<code>", "<code N>"},
      {"<wait -1>x", "<wait MS> needs a whole number of milliseconds, not \"-1\""},
      {"<wait>x", "<wait MS>"},
      {"<wait 1.5>x", "<wait MS>"},
      {"<shot>", "<shot FILE> needs a file name"},
      {"<page 2 a.png>", "<page N FILE> needs page 0 or 1"},
      {"<page 1>", "<page N FILE>"},
      {"a\n<Enter", "line 2: \"<Enter\" has no closing \">\""},
      {"x<wait 10>", "<wait> at the end holds back no key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    KeyScriptParse p = parseKeyScript(c.text);
    EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << p.error;
    // A refused script yields nothing, not even the keys before the mistake: "ab<foo>" must not
    // leave a and b to be typed.
    EXPECT_TRUE(p.steps.empty());
  }
}

TEST(KeyScript, LoadingNamesTheFileInEveryRefusal) {
  const auto dir = test::freshFolder("fenk-key-script");
  const std::string good = (dir / "good").string(), bad = (dir / "bad").string();
  // The temporary stream is closed at the end of the statement, so the text is on disk before it
  // is loaded.
  std::ofstream(good) << "<shot s.png>Q\n";
  std::ofstream(bad) << "Q<Ente>";

  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(loadKeyScript(good, steps, error)) << error;
  EXPECT_EQ(describe(steps), "[s.png] Q");

  const std::string missing = (dir / "missing").string();
  // A folder is refused in the same words as a missing file. Mistakes inside a script also name
  // the line.
  const std::pair<std::string, std::string> refused[] = {
      {missing, "cannot read the key script " + missing},
      {dir.string(), "cannot read the key script " + dir.string()},
      {bad, "key script " + bad + ", line 1: unknown key name <Ente>"},
  };
  for (const auto& [path, message] : refused) {
    SCOPED_TRACE(path);
    error.clear();
    EXPECT_FALSE(loadKeyScript(path, steps, error));
    // rfind from position 0 finds the message only at the very start, so the error may go on after
    // it but must begin with it.
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
  }
  std::filesystem::remove_all(dir);
}

TEST(KeyScript, RefusalsQuoteWhatTheScriptSaysOnOneShortLine) {
  // The first case goes one past the largest 32-bit signed number, so the sum has to be refused
  // rather than overflow. The others hold control bytes, which must appear escaped.
  const Bad cases[] = {
      {"<wait 2147483647><wait 1>x", "the holds in front of one key add up to more than"},
      {"<wait 12\x1b>x", "not \"12\\x1B\""},
      {"<na\tme\x01>", "unknown key name <na\\x09me\\x01>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    KeyScriptParse p = parseKeyScript(c.text);
    EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << p.error;
  }
  // An unclosed name or an unknown one of a megabyte: its start and its length.
  const std::string big(1 << 20, 'a');
  // With or without its brackets the text is 1048576 to 1048578 bytes long, so the digits 104857
  // fit whichever length is reported.
  for (const std::string& text : {"<" + big, "<" + big + ">"}) {
    KeyScriptParse p = parseKeyScript(text);
    EXPECT_LT(p.error.size(), 250u) << p.error.substr(0, 300);
    EXPECT_NE(p.error.find("... (104857"), std::string::npos) << p.error.substr(0, 300);
  }
}

TEST(KeyScript, ScriptLargerThanTheLimitIsRefusedUnreadBeyondIt) {
  // The process number keeps test runs that go on at the same time out of each other's folders.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("fenk-key-script-size-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string largest = (dir / "largest").string(), over = (dir / "over").string();
  {
    // One byte less than the limit in line breaks, then Q, makes exactly the largest size allowed;
    // the file below is one byte over.
    std::ofstream(largest, std::ios::binary) << std::string(kMaxKeyScriptBytes - 1, '\n') << "Q";
    std::ofstream(over, std::ios::binary) << std::string(kMaxKeyScriptBytes, '\n') << "Q";
  }
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(loadKeyScript(largest, steps, error)) << error;
  // Line breaks are no keys, so of the two megabytes only the Q is left.
  EXPECT_EQ(describe(steps), "Q");
  // A file, and a device that never ends (reading it whole would never finish).
  for (const std::string& path : {over, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    error.clear();
    EXPECT_FALSE(loadKeyScript(path, steps, error));
    EXPECT_EQ(error, "the key script " + path +
                         " is larger than 2097152 bytes, the most a key script may hold");
  }
  std::filesystem::remove_all(dir);
}

TEST(KeyScript, KeysAreNamedAsAScriptWritesThem) {
  // Extended keys are a zero byte and a letter. They need the constructor with a length, since a
  // plain literal would end at the zero. A blank is written as a code and < as <lt>, while other
  // printable characters such as Q stand for themselves.
  const std::pair<std::string, const char*> cases[] = {
      {"Q", "Q"},
      {"<", "<lt>"},
      {" ", "<code 32>"},
      {"\r", "<Enter>"},
      {"\x1b", "<Esc>"},
      {"\b", "<Backspace>"},
      {"\t", "<Tab>"},
      {"\x01", "<code 1>"},
      {"\xff", "<code 255>"},
      {std::string("\0H", 2), "<Up>"},
      {std::string("\0D", 2), "<F10>"},
  };
  for (const auto& [key, name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(keyScriptName(key), name);
    // The name goes back through the parser, so a key quoted in a message can be copied into a
    // script as it stands.
    KeyScriptParse p = parseKeyScript(name);
    // Must stop the test on failure, since steps[0] is read next.
    ASSERT_EQ(p.steps.size(), 1u) << p.error;
    EXPECT_EQ(p.steps[0].key, key) << "the name reads back as the key";
  }
}

}  // namespace
}  // namespace fenk::platform
