// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the run-time settings from the environment.
//
// Every setting is read the same way:
//   - unset or empty: the default; except that FENK_KEYS, FENK_FONT, FENK_PORT_LOG and
//     FENK_HOME_FOLDER, which have none, must name a file or folder once set;
//   - a word or a number may have blanks (spaces, tabs) around it, which are ignored;
//   - a number is written in decimal digits, with a point for a fraction where one is
//     allowed; no sign, exponent, hexadecimal or other notation;
//   - a path is taken exactly as it is, blanks included; one of blanks alone is refused.
// A refused value is quoted in the message in the form of diagnostics.h.
#include "platform/settings.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/diagnostics.h"

namespace fenk::platform {

namespace {

// The shortest and longest FENK_KEYS_TIMEOUT in seconds.
constexpr double kShortestTimeout_s = 0.1;
constexpr double kLongestTimeout_s = 1e6;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
  return v;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number: digits, or digits with a point and more digits, either side of
// the point may be empty but not both. Up to 30 digits.
std::optional<double> decimalNumber(std::string_view v) {
  if (v.empty() || v.size() > 30) return std::nullopt;
  double whole = 0, scale = 1;
  bool point = false, digits = false;
  for (char c : v) {
    if (c == '.' && !point) {
      point = true;
    } else if (isDigit(c)) {
      digits = true;
      if (point) {
        scale /= 10;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return whole;
}

std::optional<long> wholeNumber(std::string_view v) {
  if (v.empty() || v.size() > 9) return std::nullopt;
  long n = 0;
  for (char c : v) {
    if (!isDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string refusal(const char* name, const char* rule, std::string_view value) {
  return std::string(name) + " must be " + rule + ", not " + quotedValue(value);
}

}  // namespace

bool readSettings(Settings& s, std::string& error) {
  struct Value {
    bool set = false;
    std::string text;
  };
  auto get = [](const char* name) {
    const char* v = std::getenv(name);
    return Value{v != nullptr, v ? v : ""};
  };
  // A path setting: empty or blank is refused once the variable is set.
  auto path = [&](const char* name, std::string& target) {
    const Value v = get(name);
    if (v.set && trimmed(v.text).empty()) {
      error = std::string(name) + " is set but names nothing (" + quotedValue(v.text) + ")";
      return false;
    }
    target = v.text;
    return true;
  };

  if (auto v = get("FENK_VIDEO").text; !v.empty()) {
    const std::string_view w = trimmed(v);
    if (w != "window" && w != "headless") {
      error = refusal("FENK_VIDEO", "window or headless", v);
      return false;
    }
    s.video = w == "window" ? Video::Window : Video::Headless;
  }
  if (auto v = get("FENK_SOUND").text; !v.empty()) {
    const std::string_view w = trimmed(v);
    if (w != "on" && w != "off") {
      error = refusal("FENK_SOUND", "on or off", v);
      return false;
    }
    s.sound = w == "on";
  }
  if (!path("FENK_KEYS", s.keysPath)) return false;
  if (auto v = get("FENK_KEYS_TIMEOUT").text; !v.empty()) {
    const auto t = decimalNumber(trimmed(v));
    if (!t || *t < kShortestTimeout_s || *t > kLongestTimeout_s) {
      error = refusal("FENK_KEYS_TIMEOUT", "a decimal number of seconds from 0.1 to 1000000", v);
      return false;
    }
    s.keysTimeout_s = *t;
  }
  if (!path("FENK_FONT", s.fontPath)) return false;
  if (auto v = get("FENK_SCALE").text; !v.empty()) {
    const auto n = wholeNumber(trimmed(v));
    if (!n || *n < 1 || *n > 16) {
      error = refusal("FENK_SCALE", "a whole number from 1 to 16", v);
      return false;
    }
    s.scale = static_cast<int>(*n);
  }
  if (auto v = get("FENK_ASPECT").text; !v.empty()) {
    if (trimmed(v) != "4:3") {
      error = refusal("FENK_ASPECT", "4:3 or unset", v);
      return false;
    }
    s.aspect = Aspect::FourByThree;
  }
  if (auto v = get("FENK_PORT").text; !v.empty()) s.port = v;
  if (!path("FENK_PORT_LOG", s.portLog)) return false;
  const char* const lptNames[] = {"FENK_LPT1", "FENK_LPT2", "FENK_LPT3"};
  for (std::size_t i = 0; i < s.lpt.size(); ++i) {
    // Empty is the default route (LPTn.PRN); blanks alone name no route.
    const Value v = get(lptNames[i]);
    if (!v.text.empty() && trimmed(v.text).empty()) {
      error = std::string(lptNames[i]) + " is set but names no route (" + quotedValue(v.text) + ")";
      return false;
    }
    s.lpt[i] = v.text;
  }
  if (!path("FENK_HOME_FOLDER", s.homeFolder)) return false;
  return true;
}

}  // namespace fenk::platform
