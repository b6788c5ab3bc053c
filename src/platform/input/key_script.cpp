// Parsing key scripts into key, hold and shot steps, and reading them from a file.
#include "platform/input/key_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/key_codes.h"

namespace fenk::platform {

namespace {

// The named keys, by their lower-case names.
std::optional<std::string> namedKey(const std::string& name) {
  static const std::pair<const char*, char> kExtended[] = {
      {"home", scan::kHome},   {"up", scan::kUp},   {"pgup", scan::kPgUp}, {"left", scan::kLeft},
      {"right", scan::kRight}, {"end", scan::kEnd}, {"down", scan::kDown}, {"pgdn", scan::kPgDn},
      {"ins", scan::kIns},     {"del", scan::kDel}};
  if (name == "enter") return std::string(kKeyEnter);
  if (name == "esc") return std::string(kKeyEsc);
  if (name == "backspace") return std::string(kKeyBackspace);
  if (name == "tab") return std::string(kKeyTab);
  if (name == "lt") return "<";
  for (const auto& [n, code] : kExtended)
    if (name == n) return extendedKey(code);
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && name[1] != '0') {
    int f = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
      f = f * 10 + (name[i] - '0');
    }
    if (f <= 10) return extendedKey(scan::kF1 + f - 1);
  }
  return std::nullopt;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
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
  if (s.empty() || s.size() > 12) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

}  // namespace

KeyScriptParse parseKeyScript(std::string_view text) {
  KeyScriptParse out;
  std::optional<std::int64_t> hold;
  int line = 1;
  auto fail = [&](int atLine, const std::string& what) {
    out.steps.clear();
    out.error = "line " + std::to_string(atLine) + ": " + what;
    return out;
  };
  auto addKey = [&](std::string key) {
    ScriptStep step;
    step.key = std::move(key);
    step.hold_ms = hold;
    hold.reset();
    out.steps.push_back(std::move(step));
  };
  auto addShot = [&](std::string file, int page) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::Shot;
    step.file = std::move(file);
    step.page = page;
    out.steps.push_back(std::move(step));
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
      addKey(std::string(1, c));
      continue;
    }
    const int tagLine = line;
    std::string tag;
    while (i < text.size() && text[i] != '>') {
      if (text[i] == '\n') ++line;
      if (text[i] != '\n' && text[i] != '\r') tag += text[i];
      ++i;
    }
    if (i == text.size()) return fail(tagLine, "\"<" + tag + "\" has no closing \">\"");
    ++i;
    std::string body = trimmed(tag);
    std::size_t split = 0;
    while (split < body.size() && !isBlank(body[split])) ++split;
    const std::string name = lower(body.substr(0, split));
    const std::string rest = trimmed(std::string_view(body).substr(split));

    if (name == "wait") {
      auto ms = wholeNumber(rest, 0x7fffffff);
      if (!ms)
        return fail(tagLine,
                    "<wait MS> needs a whole number of milliseconds, not \"" + rest + "\"");
      hold = hold.value_or(0) + *ms;
    } else if (name == "code") {
      auto n = wholeNumber(rest, 255);
      if (!n) return fail(tagLine, "<code N> needs a number from 0 to 255, not \"" + rest + "\"");
      addKey(std::string(1, static_cast<char>(*n)));
    } else if (name == "shot") {
      if (rest.empty()) return fail(tagLine, "<shot FILE> needs a file name");
      addShot(rest, -1);
    } else if (name == "page") {
      std::size_t sp = 0;
      while (sp < rest.size() && !isBlank(rest[sp])) ++sp;
      const std::string file = trimmed(std::string_view(rest).substr(sp));
      auto n = wholeNumber(rest.substr(0, sp), 1);
      if (!n || file.empty())
        return fail(tagLine, "<page N FILE> needs page 0 or 1 and a file name");
      addShot(file, static_cast<int>(*n));
    } else if (auto key = namedKey(name); key && rest.empty()) {
      addKey(*key);
    } else {
      return fail(tagLine, "unknown key name <" + body + "> (type \"<\" as <lt>)");
    }
  }
  if (hold) return fail(line, "<wait> at the end holds back no key");
  return out;
}

bool loadKeyScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read the key script " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int readErrno = errno;
  std::fclose(f);
  if (failed) {
    error = "cannot read the key script " + path + ": " + std::strerror(readErrno);
    return false;
  }
  KeyScriptParse parsed = parseKeyScript(text);
  if (!parsed.error.empty()) {
    error = "key script " + path + ", " + parsed.error;
    return false;
  }
  steps = std::move(parsed.steps);
  return true;
}

}  // namespace fenk::platform
