// SPDX-License-Identifier: GPL-3.0-or-later
// Field and line reading.
#include "platform/storage/text_forms.h"

namespace fenk::platform {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

std::optional<std::string> readField(std::string_view data, std::size_t& pos, FieldKind kind) {
  // Scanning moves a copy, so the early return below leaves the caller's position alone. Data "a,"
  // gives "a" and then nullopt, not an empty last field, whereas ",a" gives an empty field first.
  std::size_t i = pos;
  while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) ++i;
  if (i >= data.size()) return std::nullopt;

  std::string field;
  bool skipAfter = false;
  if (kind == FieldKind::String && data[i] == '"') {
    ++i;
    while (i < data.size() && data[i] != '"') {
      if (data[i] != '\0') field += data[i];
      ++i;
    }
    // Without a closing quote the field is all the remaining data, and there is no separator to
    // take.
    if (i < data.size()) {
      ++i;  // the closing quote
      skipAfter = true;
    }
  } else {
    for (; i < data.size(); ++i) {
      const char c = data[i];
      if (c == ',' || c == kCr || c == kLf || (c == ' ' && kind == FieldKind::Number)) break;
      if (c != '\0') field += c;
    }
    if (i < data.size()) {
      const char end = data[i++];
      if (end == kCr && i < data.size() && data[i] == kLf) ++i;
      skipAfter = end == ' ';
    }
    // Quoted strings took the other branch and keep their trailing spaces.
    if (kind == FieldKind::String)
      while (!field.empty() && field.back() == ' ') field.pop_back();
  }
  // For the number data "12 ,5" the space ends 12, and the comma must go too, or the next read
  // would stop on it and return an empty field instead of 5.
  if (skipAfter) {
    while (i < data.size() && data[i] == ' ') ++i;
    if (i < data.size() && (data[i] == ',' || data[i] == kLf)) {
      ++i;
    } else if (i < data.size() && data[i] == kCr) {
      ++i;
      if (i < data.size() && data[i] == kLf) ++i;
    }
  }
  pos = i;
  return field;
}

std::optional<std::string> readLine(std::string_view data, std::size_t& pos) {
  if (pos >= data.size()) return std::nullopt;
  std::size_t i = pos;
  while (i < data.size() && data[i] != kCr && data[i] != kLf) ++i;
  // An empty line yields an empty string, which callers can tell from nullopt at the end.
  std::string line(data.substr(pos, i - pos));
  if (i < data.size() && data[i] == kCr) {
    ++i;
    if (i < data.size() && data[i] == kLf) ++i;
  } else if (i < data.size()) {
    ++i;  // a lone LF
  }
  pos = i;
  return line;
}

}  // namespace fenk::platform
