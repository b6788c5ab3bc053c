// SPDX-License-Identifier: GPL-3.0-or-later
// Browser key events to PC key strings, by the PC keys of input/pc_keys.h.
#include "platform/web/keys_web.h"

#include <optional>

#include "platform/input/cp437_text.h"
#include "platform/input/pc_keys.h"

namespace fenk::platform {

namespace {

struct NamedKey {
  std::string_view name;
  PcKey key;
};

// The keys without a character, by what `key` names them.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", PcKey::Enter}, {"Escape", PcKey::Esc},     {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},     {"Home", PcKey::Home},      {"ArrowUp", PcKey::Up},
    {"PageUp", PcKey::PgUp}, {"ArrowLeft", PcKey::Left}, {"ArrowRight", PcKey::Right},
    {"End", PcKey::End},     {"ArrowDown", PcKey::Down}, {"PageDown", PcKey::PgDn},
    {"Insert", PcKey::Ins},  {"Delete", PcKey::Del},     {"F1", PcKey::F1},
    {"F2", PcKey::F2},       {"F3", PcKey::F3},          {"F4", PcKey::F4},
    {"F5", PcKey::F5},       {"F6", PcKey::F6},          {"F7", PcKey::F7},
    {"F8", PcKey::F8},       {"F9", PcKey::F9},          {"F10", PcKey::F10},
    {"F11", PcKey::F11},
};

// The signs among the character keys, by their place (`code`).
constexpr NamedKey kSigns[] = {
    {"Minus", PcKey::Minus},
    {"Equal", PcKey::Equals},
    {"BracketLeft", PcKey::BracketLeft},
    {"Backslash", PcKey::Backslash},
    {"BracketRight", PcKey::BracketRight},
};

PcKey offset(PcKey first, int by) {
  return static_cast<PcKey>(static_cast<int>(first) + by);
}

PcKey namedKey(std::string_view key) {
  for (const auto& k : kNamedKeys)
    if (k.name == key) return k.key;
  return PcKey::None;
}

// The character key at a place ("KeyQ", "Digit1", "Minus"), for Ctrl and Alt.
PcKey keyAtPlace(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return offset(PcKey::A, code[3] - 'A');
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '1' && code[5] <= '9')
    return offset(PcKey::Digit1, code[5] - '1');
  if (code == "Digit0") return PcKey::Digit0;
  for (const auto& k : kSigns)
    if (k.name == code) return k.key;
  return PcKey::None;
}

// The one Unicode character that `key` holds, or 0 when it holds more or less (a named
// key such as "Enter", or nothing).
char32_t singleCharacter(std::string_view key) {
  if (key.empty()) return 0;
  const auto b = static_cast<unsigned char>(key[0]);
  const std::size_t length = b < 0x80         ? 1
                             : (b >> 5) == 6  ? 2
                             : (b >> 4) == 14 ? 3
                             : (b >> 3) == 30 ? 4
                                              : 0;
  if (length == 0 || key.size() != length) return 0;
  char32_t c = length == 1 ? b : static_cast<char32_t>(b & (0x7F >> length));
  for (std::size_t i = 1; i < length; ++i) {
    const auto t = static_cast<unsigned char>(key[i]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  return c;
}

}  // namespace

std::string webKeyString(std::string_view code, std::string_view key, unsigned modifiers) {
  unsigned pcModifiers = ((modifiers & kWebShift) ? kPcShift : 0u) |
                         ((modifiers & kWebCtrl) ? kPcCtrl : 0u) |
                         ((modifiers & kWebAlt) ? kPcAlt : 0u);
  PcKey pc = namedKey(key);
  // The keypad with Shift held and Num Lock off names the cursor key without Shift.
  if (pc >= PcKey::Home && code.starts_with("Numpad")) pcModifiers &= ~unsigned{kPcShift};
  if (pc == PcKey::None && (pcModifiers & (kPcCtrl | kPcAlt))) pc = keyAtPlace(code);
  if (const std::optional<std::string> pcKey = pcKeyString(pc, pcModifiers)) return *pcKey;
  const char32_t c = singleCharacter(key);
  const int byte = c ? cp437FromUnicode(c) : -1;
  return byte >= 0 ? std::string(1, static_cast<char>(byte)) : "";
}

bool webKeyKept(std::string_view code, std::string_view key, unsigned modifiers) {
  if ((modifiers & (kWebCtrl | kWebAlt)) != 0) return false;
  constexpr std::string_view kActedOn[] = {"Enter",   "Escape",    "Backspace", "Home",      "End",
                                           "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"};
  for (const std::string_view k : kActedOn)
    if (key == k) return true;
  return !webKeyString(code, key, modifiers).empty() && singleCharacter(key) != 0;
}

}  // namespace fenk::platform
