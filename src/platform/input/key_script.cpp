// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing key scripts into key, hold and shot steps, and reading them from a file.
#include "platform/input/key_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/key_codes.h"

namespace fenk::platform {

namespace {

// Turns key-script text into a compact KeyScript and keys back into their script names. One parser
// runs over the text twice: the first pass, with Tally as its sink, finds any error and counts
// steps and bytes; the second, with Builder, fills storage reserved to that size. The file loaders
// read a bounded amount, hand the text to the same parser and put the path in front of its
// message. The forms with ScriptStep vectors are copies made from a finished KeyScript.
struct NamedExtended {
  const char* name;
  char scan;
};
// Used in both directions: namedKey compares these names in lower case, and keyScriptName writes
// them as spelled here.
constexpr NamedExtended kExtended[] = {
    {"Home", scan::kHome},   {"Up", scan::kUp},   {"PgUp", scan::kPgUp}, {"Left", scan::kLeft},
    {"Right", scan::kRight}, {"End", scan::kEnd}, {"Down", scan::kDown}, {"PgDn", scan::kPgDn},
    {"Ins", scan::kIns},     {"Del", scan::kDel}};

// Changes only ASCII letters, whatever the locale; other bytes stay as they are.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The named keys, by their lower-case names.
std::optional<std::string> namedKey(const std::string& name) {
  if (name == "enter") return std::string(kKeyEnter);
  if (name == "esc") return std::string(kKeyEsc);
  if (name == "backspace") return std::string(kKeyBackspace);
  if (name == "tab") return std::string(kKeyTab);
  if (name == "lt") return "<";
  for (const auto& [n, code] : kExtended)
    if (name == lower(n)) return extendedKey(code);
  // One or two digits may follow the f, and the first may not be 0, so "f1" and "f10" match while
  // "f01" does not. "f11" gets through here but fails the limit of 10 below.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && name[1] != '0') {
    int f = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
      f = f * 10 + (name[i] - '0');
    }
    // Relies on the scan codes of F1 to F10 being consecutive: "f3" gives kF1 + 2.
    if (f <= 10) return extendedKey(scan::kF1 + f - 1);
  }
  return std::nullopt;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// A whole decimal number from `s` (digits only) no larger than `max`.
std::optional<std::int64_t> wholeNumber(const std::string& s, std::int64_t max) {
  // Twelve digits cannot overflow 64 bits, so the limit need be checked only once, after the loop.
  // Leading zeros count towards the twelve.
  if (s.empty() || s.size() > 12) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

// Parses `text`, handing each step to the sink (sink.key(key, hold), sink.shot(file,
// page)); "" or the error.
template <class Sink>
std::string parseSteps(std::string_view text, Sink& sink) {
  std::int64_t hold = -1;  // the holds in front of the next key, -1 for none
  int line = 1;
  auto fail = [](int atLine, const std::string& what) {
    return "line " + std::to_string(atLine) + ": " + what;
  };
  auto addKey = [&](std::string_view key) {
    sink.key(key, hold >= 0 ? std::optional<std::int64_t>(hold) : std::nullopt);
    // The hold belongs to one key only. Shots do not come through here, so a hold in front of a
    // shot stays pending for the key after it.
    hold = -1;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c == '\n') {
      ++line;
      continue;
    }
    if (c == '\r') continue;
    if (c != '<') {
      addKey(std::string_view(&text[i - 1], 1));
      continue;
    }
    // Errors name the line where the tag opens, even when it runs over several lines.
    const int tagLine = line;
    std::string tag;
    while (i < text.size() && text[i] != '>') {
      if (text[i] == '\n') ++line;
      // Line breaks inside a tag are counted but left out, so a name split across two lines still
      // reads as one word.
      if (text[i] != '\n' && text[i] != '\r') tag += text[i];
      ++i;
    }
    if (i == text.size()) return fail(tagLine, quotedValue("<" + tag) + " has no closing \">\"");
    ++i;
    std::string body = trimmed(tag);
    std::size_t split = 0;
    while (split < body.size() && !isBlank(body[split])) ++split;
    // Only the name is put in lower case; the rest may be a file name and keeps its case.
    const std::string name = lower(body.substr(0, split));
    const std::string rest = trimmed(std::string_view(body).substr(split));

    if (name == "wait") {
      auto ms = wholeNumber(rest, kLongestHold_ms);
      if (!ms)
        return fail(tagLine,
                    "<wait MS> needs a whole number of milliseconds, not " + quotedValue(rest));
      // Waits in front of one key add up: 200 and 300 give 500. A wait of 0 gives a hold of 0,
      // which differs from no hold: Keyboard may then type the key at a poll and not only at a
      // wait.
      hold = (hold < 0 ? 0 : hold) + *ms;
      if (hold > kLongestHold_ms)
        return fail(tagLine, "the holds in front of one key add up to more than " +
                                 std::to_string(kLongestHold_ms) + " ms");
    } else if (name == "code") {
      auto n = wholeNumber(rest, 255);
      if (!n)
        return fail(tagLine, "<code N> needs a number from 0 to 255, not " + quotedValue(rest));
      const char byte = static_cast<char>(*n);
      // The view points at a local byte, so a sink must count or copy it before returning, as both
      // sinks do.
      addKey(std::string_view(&byte, 1));
    } else if (name == "shot") {
      if (rest.empty()) return fail(tagLine, "<shot FILE> needs a file name");
      sink.shot(rest, -1);
    } else if (name == "page") {
      std::size_t sp = 0;
      while (sp < rest.size() && !isBlank(rest[sp])) ++sp;
      const std::string file = trimmed(std::string_view(rest).substr(sp));
      auto n = wholeNumber(rest.substr(0, sp), 1);
      if (!n || file.empty())
        return fail(tagLine, "<page N FILE> needs page 0 or 1 and a file name");
      sink.shot(file, static_cast<int>(*n));
    } else if (auto key = namedKey(name); key && rest.empty()) {
      addKey(*key);
    } else {
      return fail(tagLine, "unknown key name <" + shownValue(body) + "> (type \"<\" as <lt>)");
    }
  }
  // A hold still pending here met no key, even if shots followed it.
  if (hold >= 0) return fail(line, "<wait> at the end holds back no key");
  return "";
}

// The first pass: how many steps and bytes the script needs.
struct Tally {
  std::size_t steps = 0;
  std::size_t bytes = 0;
  void key(std::string_view k, const std::optional<std::int64_t>&) {
    ++steps;
    // Must count just what Builder appends, or the space reserved between the passes will not fit.
    bytes += k.size();
  }
  void shot(std::string_view file, int) {
    ++steps;
    bytes += file.size();
  }
};

// The second pass: the steps themselves.
struct Builder {
  KeyScript& script;
  void key(std::string_view k, const std::optional<std::int64_t>& hold) { script.addKey(k, hold); }
  void shot(std::string_view file, int page) { script.addShot(file, page); }
};

// Reads at most kMaxKeyScriptBytes + 1 bytes of the file into `text`; 0 or an errno.
int readBounded(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  text.clear();
  int failure = 0;
  char buf[65536];
  while (text.size() <= kMaxKeyScriptBytes) {
    // Asking for one byte beyond the limit lets loadKeyScript tell a file that is too large from
    // one that fills the limit exactly.
    const std::size_t want = std::min(sizeof buf, kMaxKeyScriptBytes + 1 - text.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    // The error number is kept before close can change errno. Text read up to then stays in the
    // buffer, and the caller drops it.
    if (n < 0) failure = errno;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return failure;
}

}  // namespace

KeyScript::KeyScript(const std::vector<ScriptStep>& steps) {
  std::size_t bytes = 0;
  for (const auto& s : steps)
    bytes += s.kind == ScriptStep::Kind::Key ? s.key.size() : s.file.size();
  reserve(steps.size(), bytes);
  for (const auto& s : steps) {
    if (s.kind == ScriptStep::Kind::Key) {
      auto hold = s.hold_ms;
      // A negative hold becomes 0, because a negative number in a stored step means no hold at
      // all. An absent hold stays absent.
      if (hold) hold = std::min(std::max<std::int64_t>(*hold, 0), kLongestHold_ms);
      addKey(s.key, hold);
    } else {
      addShot(s.file, s.page);
    }
  }
}

void KeyScript::reserve(std::size_t steps, std::size_t bytes) {
  steps_.reserve(steps);
  bytes_.reserve(bytes);
}

void KeyScript::addKey(std::string_view key, std::optional<std::int64_t> hold_ms) {
  Step s;
  // The offset is taken before the append, so it marks where this key will start. An offset stays
  // valid when bytes_ grows and moves, which a view would not.
  s.at = static_cast<std::uint32_t>(bytes_.size());
  s.size = static_cast<std::uint32_t>(key.size());
  // The cast keeps the value only up to kLongestHold_ms, the largest 32-bit signed number. The
  // parser refuses longer holds and the constructor cuts them; any new caller must do the same.
  s.hold_ms = hold_ms ? static_cast<std::int32_t>(*hold_ms) : -1;
  bytes_.append(key);
  steps_.push_back(s);
}

void KeyScript::addShot(std::string_view file, int page) {
  Step s;
  s.at = static_cast<std::uint32_t>(bytes_.size());
  s.size = static_cast<std::uint32_t>(file.size());
  s.kind = ScriptStep::Kind::Shot;
  s.page = static_cast<std::int8_t>(page);
  bytes_.append(file);
  steps_.push_back(s);
}

std::vector<ScriptStep> KeyScript::steps() const {
  std::vector<ScriptStep> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) {
    ScriptStep s;
    s.kind = kind(i);
    if (s.kind == ScriptStep::Kind::Key) {
      // Copied into the step's own string, so the result does not depend on this script's
      // lifetime.
      s.key = key(i);
      s.hold_ms = hold_ms(i);
    } else {
      s.file = file(i);
      s.page = page(i);
    }
    out.push_back(std::move(s));
  }
  return out;
}

bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
  // Cleared before parsing, so a refused text leaves no steps of an earlier script behind.
  script = KeyScript();
  Tally tally;
  error = parseSteps(text, tally);
  if (!error.empty()) return false;
  script.reserve(tally.steps, tally.bytes);
  Builder builder{script};
  // The result can be ignored: the same text has just passed the same parser without an error.
  parseSteps(text, builder);
  return true;
}

KeyScriptParse parseKeyScript(std::string_view text) {
  KeyScriptParse out;
  KeyScript script;
  if (parseKeyScript(text, script, out.error)) out.steps = script.steps();
  return out;
}

bool loadKeyScript(const std::string& path, KeyScript& script, std::string& error) {
  std::string text;
  if (const int e = readBounded(path, text)) {
    error = "cannot read the key script " + shownValue(path) + ": " + std::strerror(e);
    return false;
  }
  if (text.size() > kMaxKeyScriptBytes) {
    error = "the key script " + shownValue(path) + " is larger than " +
            std::to_string(kMaxKeyScriptBytes) + " bytes, the most a key script may hold";
    return false;
  }
  if (!parseKeyScript(text, script, error)) {
    error = "key script " + shownValue(path) + ", " + error;
    return false;
  }
  return true;
}

bool loadKeyScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error) {
  KeyScript script;
  // On failure the caller's steps are left as they were, unlike the KeyScript form, which may
  // already have emptied its script.
  if (!loadKeyScript(path, script, error)) return false;
  steps = script.steps();
  return true;
}

std::string keyScriptName(std::string_view key) {
  if (key.size() == 1) {
    const auto c = static_cast<unsigned char>(key[0]);
    if (key == kKeyEnter) return "<Enter>";
    if (key == kKeyEsc) return "<Esc>";
    if (key == kKeyBackspace) return "<Backspace>";
    if (key == kKeyTab) return "<Tab>";
    if (c == '<') return "<lt>";
    // Space is left out here and becomes a code tag with 32, so that it can be seen. A closing
    // bracket stands as itself, since the parser gives it a meaning only inside a tag.
    if (c > ' ' && c < 0x7F) return std::string(key);
    return "<code " + std::to_string(c) + ">";
  }
  if (key.size() == 2 && key[0] == '\0') {
    for (const auto& [name, code] : kExtended)
      if (key[1] == code) return std::string("<") + name + ">";
    // Reverses the sum in namedKey: kF1 + 2 gives 3. Codes outside 1 to 10 fall through to the
    // quoted form.
    const int f = key[1] - scan::kF1 + 1;
    if (f >= 1 && f <= 10) return "<F" + std::to_string(f) + ">";
  }
  return quotedValue(key);
}

}  // namespace fenk::platform
