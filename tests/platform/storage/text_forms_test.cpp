// SPDX-License-Identifier: GPL-3.0-or-later
// Text forms: the byte form of each kind of text line, the field-reading rules, the
// rest of a line, and number fields as values.
#include "platform/storage/text_forms.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/storage/file_channel.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using test::slurp;
using test::TestRig;

// Each case writes one line, closes the file and compares the whole of it, so the sign column, the
// trailing blank and the CR LF all count.
TEST(TextLines, EachItemKindHasItsByteForm) {
  struct Case {
    std::function<void(FileChannel&)> write;
    std::string bytes;
  };
  // The raw value counts ten-thousandths: fx(200) is 200 / 10000, written as .02, and fx(10001)
  // would be 1.0001.
  const auto fx = [](std::int64_t raw) { return state::Fixed4::fromRaw(raw); };
  // A number starts with a blank or its minus sign and has a blank before the CR LF; a fraction
  // has no zero before its point and no trailing zeros. A string goes out as it is, with no quotes
  // or blanks added. The two 64-bit limits need all 19 digits, more than a double can hold.
  const std::vector<std::pair<std::string, Case>> cases = {
      {"int 5", {[](FileChannel& f) { f.writeTextLine(std::int16_t{5}); }, " 5 \r\n"}},
      {"int -1", {[](FileChannel& f) { f.writeTextLine(std::int16_t{-1}); }, "-1 \r\n"}},
      {"int 32766", {[](FileChannel& f) { f.writeTextLine(std::int16_t{32766}); }, " 32766 \r\n"}},
      {"int -32768",
       {[](FileChannel& f) { f.writeTextLine(std::int16_t{-32768}); }, "-32768 \r\n"}},
      {"fixed .001", {[&](FileChannel& f) { f.writeTextLine(fx(10)); }, " .001 \r\n"}},
      {"fixed .02", {[&](FileChannel& f) { f.writeTextLine(fx(200)); }, " .02 \r\n"}},
      {"fixed .5", {[&](FileChannel& f) { f.writeTextLine(fx(5000)); }, " .5 \r\n"}},
      {"fixed 1", {[&](FileChannel& f) { f.writeTextLine(fx(10000)); }, " 1 \r\n"}},
      {"fixed 1.5", {[&](FileChannel& f) { f.writeTextLine(fx(15000)); }, " 1.5 \r\n"}},
      {"fixed 0", {[&](FileChannel& f) { f.writeTextLine(fx(0)); }, " 0 \r\n"}},
      {"fixed 1000", {[&](FileChannel& f) { f.writeTextLine(fx(10000000)); }, " 1000 \r\n"}},
      {"fixed -.25", {[&](FileChannel& f) { f.writeTextLine(fx(-2500)); }, "-.25 \r\n"}},
      {"fixed -1.0001", {[&](FileChannel& f) { f.writeTextLine(fx(-10001)); }, "-1.0001 \r\n"}},
      {"fixed max",
       {[&](FileChannel& f) { f.writeTextLine(fx(INT64_MAX)); }, " 922337203685477.5807 \r\n"}},
      {"fixed min",
       {[&](FileChannel& f) { f.writeTextLine(fx(INT64_MIN)); }, "-922337203685477.5808 \r\n"}},
      {"string",
       {[](FileChannel& f) { f.writeTextLine(std::string_view("a, \"b\"")); }, "a, \"b\"\r\n"}},
      {"empty string", {[](FileChannel& f) { f.writeTextLine(std::string_view()); }, "\r\n"}},
  };
  TestRig rig;
  for (const auto& [label, c] : cases) {
    SCOPED_TRACE(label);
    // The same name serves every case, so opening for Output has to empty the file: the long line
    // of "fixed min" would otherwise show behind the shorter string line that follows it.
    rig.io->files.openFile("T.TXT", FileMode::Output);
    c.write(rig.io->files);
    rig.io->files.closeFiles();
    EXPECT_EQ(slurp(rig.dir / "T.TXT"), c.bytes);
  }
  // Trapped errors gather in the one rig, so a single check after the loop covers every case.
  EXPECT_TRUE(rig.trapped.empty());
}

struct FieldCase {
  const char* label;
  std::string data;
  FieldKind kind;
  // An empty string is a field that was read, as from a blank line, and differs from nullopt.
  std::vector<std::optional<std::string>> fields;  // nullopt: the read finds the end
};

TEST(FieldReading, FollowsTheFieldRules) {
  using K = FieldKind;
  const std::optional<std::string> end;
  // In "12 , 34" the first read also takes the blanks and the comma, so the second starts at 34
  // and no empty field comes between. The NUL case gives its length, 5, because a plain literal
  // would stop at the NUL.
  const std::vector<FieldCase> cases = {
      {"integer lines", " 888 \r\n 1 \r\n", K::Number, {"888", "1", end}},
      {"number ends at comma", "12,34\r\n", K::Number, {"12", "34", end}},
      {"space then comma is one separator", "12 , 34", K::Number, {"12", "34", end}},
      {"space then other text starts the next field", "5 x", K::Number, {"5", "x", end}},
      {"lone LF ends a line", " 1 \n 2 \n", K::Number, {"1", "2", end}},
      {"LF right after a number", "1\n2", K::Number, {"1", "2", end}},
      {"last line without CR LF", " 5 \r\n 7", K::Number, {"5", "7", end}},
      {"blank line is an empty field", "\r\n5", K::Number, {"", "5", end}},
      {"leading TABs and spaces", " \t 7", K::Number, {"7", end}},
      {"only blanks", "   ", K::Number, {end}},
      {"nothing", "", K::Number, {end}},
      {"string ends at comma", "a,b\r\n", K::String, {"a", "b", end}},
      {"string keeps inner spaces, loses trailing",
       "  ab c   \r\nx",
       K::String,
       {"ab c", "x", end}},
      {"quoted string keeps its comma", "\"a,b\" , x\r\n", K::String, {"a,b", "x", end}},
      {"quoted string spans lines", "\"l1\r\nl2\"\r\n5", K::String, {"l1\r\nl2", "5", end}},
      {"text after the closing quote starts the next field",
       "\"ab\"cd\r\n",
       K::String,
       {"ab", "cd", end}},
      {"unclosed quote runs to the end", "\"abc", K::String, {"abc", end}},
      {"NUL bytes are dropped", std::string("a\0b\r\n", 5), K::String, {"ab", end}},
      {"CR alone ends a string", "ab\rcd", K::String, {"ab", "cd", end}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The position carries over from read to read, so a separator left behind or taken twice shows
    // up as a wrong next field.
    std::size_t pos = 0;
    for (std::size_t k = 0; k < c.fields.size(); ++k) {
      SCOPED_TRACE("field " + std::to_string(k));
      const std::size_t before = pos;
      auto got = readField(c.data, pos, c.kind);
      EXPECT_EQ(got, c.fields[k]);
      if (!got) {
        // A read that finds the end must not move the position, even past blanks: with three
        // spaces as data it stays at 0.
        EXPECT_EQ(pos, before);
      }
    }
  }
}

TEST(FieldReading, LineReadKeepsEveryByteUpToTheLineEnd) {
  // The first line is 10 bytes, its quotes, comma and outer blanks kept; the read also passes the
  // CR LF, so the next starts at byte 12.
  const std::string data = std::string("  \"a\", b  \r\nnext\nlast", 21);
  std::size_t pos = 0;
  EXPECT_EQ(readLine(data, pos), "  \"a\", b  ");
  EXPECT_EQ(readLine(data, pos), "next");
  EXPECT_EQ(readLine(data, pos), "last");
  // With all 21 bytes used the result is nullopt, not an empty line, though "last" had no line
  // end.
  EXPECT_EQ(readLine(data, pos), std::nullopt);
}

}  // namespace
}  // namespace fenk::platform
