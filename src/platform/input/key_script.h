// SPDX-License-Identifier: GPL-3.0-or-later
// Key scripts (FENK_KEYS): the text form of a run's key presses, pauses and shots.
//
// Every character is the key that types it; line breaks (CR, LF) are ignored. Names in
// angle brackets, in any case:
//   <Enter> <Esc> <Backspace> <Tab>           the keys 13, 27, 8, 9
//   <Home> <End> <Up> <Down> <Left> <Right>   extended keys: NUL + scan code
//   <PgUp> <PgDn> <Ins> <Del> <F1> … <F10>
//   <lt>                                      types "<"
//   <code N>                                  types the byte N (0 … 255)
//   <wait MS>                                 holds the next key back MS milliseconds
//   <shot FILE>                               writes the shown page as a PNG
//   <page N FILE>                             writes page N (0 or 1) as a PNG
// Anything else in angle brackets is refused, and so are holds that add up to more
// than kLongestHold_ms in front of one key.
//
// A script file may hold at most kMaxKeyScriptBytes; it is read no further than that.
// fenk(1), KEY SCRIPTS, says when the keys are typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::platform {

// The largest key script file: 2 MiB.
inline constexpr std::size_t kMaxKeyScriptBytes = std::size_t{2} << 20;
// The longest hold in front of one key, in milliseconds.
inline constexpr std::int64_t kLongestHold_ms = 0x7fffffff;

// One step of a script in its open form, for building scripts in code and reading
// them back.
struct ScriptStep {
  enum class Kind : std::uint8_t { Key, Shot };
  Kind kind = Kind::Key;
  std::string key;                      // Key: the key string to type
  std::optional<std::int64_t> hold_ms;  // Key: held back this long after the previous key was taken
  std::string file;                     // Shot: PNG to write
  int page = -1;                        // Shot: page 0 or 1, or -1 for the shown page

  bool operator==(const ScriptStep&) const = default;
};

// A script in compact form: the steps in order, their key strings and file names
// kept one after the other in one string.
class KeyScript {
 public:
  KeyScript() = default;
  // The steps given; holds beyond kLongestHold_ms are cut to it.
  explicit KeyScript(const std::vector<ScriptStep>& steps);

  std::size_t size() const { return steps_.size(); }
  ScriptStep::Kind kind(std::size_t i) const { return steps_[i].kind; }
  // Key steps: the key string, and how long it is held back (none for a plain key).
  std::string_view key(std::size_t i) const { return text(i); }
  std::optional<std::int64_t> hold_ms(std::size_t i) const {
    if (steps_[i].hold_ms < 0) return std::nullopt;
    return steps_[i].hold_ms;
  }
  // Shot steps: the file, and the page (-1: the shown one).
  std::string_view file(std::size_t i) const { return text(i); }
  int page(std::size_t i) const { return steps_[i].page; }
  // The open form of every step.
  std::vector<ScriptStep> steps() const;

  // Building: room for `steps` steps and `bytes` bytes of keys and names; then the steps.
  void reserve(std::size_t steps, std::size_t bytes);
  void addKey(std::string_view key, std::optional<std::int64_t> hold_ms);
  void addShot(std::string_view file, int page);

 private:
  struct Step {
    std::uint32_t at = 0;    // where its key or file name starts in bytes_
    std::uint32_t size = 0;  // and how long it is
    std::int32_t hold_ms = -1;
    ScriptStep::Kind kind = ScriptStep::Kind::Key;
    std::int8_t page = -1;
  };
  std::string_view text(std::size_t i) const {
    return std::string_view(bytes_).substr(steps_[i].at, steps_[i].size);
  }
  std::vector<Step> steps_;
  std::string bytes_;
};

struct KeyScriptParse {
  std::vector<ScriptStep> steps;
  std::string error;  // empty when the script is good; otherwise says where and what
};

// Parses key-script text into its open form.
KeyScriptParse parseKeyScript(std::string_view text);
// Parses key-script text; false with a message saying where and what when it is no
// good script (the script is then empty).
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error);

// Reads and parses the script file at `path`; false with a message when it cannot be
// read, is larger than kMaxKeyScriptBytes, or is not a good script.
bool loadKeyScript(const std::string& path, KeyScript& script, std::string& error);
bool loadKeyScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error);

// How a script writes the key: "Q", "<Esc>", "<Up>", "<lt>", "<code 32>".
std::string keyScriptName(std::string_view key);

}  // namespace fenk::platform
