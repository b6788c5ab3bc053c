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
// Anything else in angle brackets is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::platform {

struct ScriptStep {
  enum class Kind { Key, Shot };
  Kind kind = Kind::Key;
  std::string key;                      // Key: the key string to type
  std::optional<std::int64_t> hold_ms;  // Key: held back this long after the previous key was taken
  std::string file;                     // Shot: PNG to write
  int page = -1;                        // Shot: page 0 or 1, or -1 for the shown page

  bool operator==(const ScriptStep&) const = default;
};

struct KeyScriptParse {
  std::vector<ScriptStep> steps;
  std::string error;  // empty when the script is good; otherwise says where and what
};

// Parses key-script text.
KeyScriptParse parseKeyScript(std::string_view text);

// Reads and parses the script file at `path`; false with a message when it cannot be
// read or is not a good script.
bool loadKeyScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error);

}  // namespace fenk::platform
