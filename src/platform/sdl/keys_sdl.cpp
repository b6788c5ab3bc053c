// SPDX-License-Identifier: GPL-3.0-or-later
// Key events to PC key strings, by the PC keys of input/pc_keys.h.
#include "platform/sdl/keys_sdl.h"

#include <iterator>
#include <optional>
#include <string>

#include "platform/input/pc_keys.h"

namespace fenk::platform {

namespace {

struct KeyPlace {
  SDL_Scancode sdl;
  PcKey key;
};

// The keys without a character, by their place.
constexpr KeyPlace kNamedKeys[] = {
    {SDL_SCANCODE_RETURN, PcKey::Enter},  {SDL_SCANCODE_KP_ENTER, PcKey::Enter},
    {SDL_SCANCODE_ESCAPE, PcKey::Esc},    {SDL_SCANCODE_BACKSPACE, PcKey::Backspace},
    {SDL_SCANCODE_TAB, PcKey::Tab},       {SDL_SCANCODE_HOME, PcKey::Home},
    {SDL_SCANCODE_UP, PcKey::Up},         {SDL_SCANCODE_PAGEUP, PcKey::PgUp},
    {SDL_SCANCODE_LEFT, PcKey::Left},     {SDL_SCANCODE_RIGHT, PcKey::Right},
    {SDL_SCANCODE_END, PcKey::End},       {SDL_SCANCODE_DOWN, PcKey::Down},
    {SDL_SCANCODE_PAGEDOWN, PcKey::PgDn}, {SDL_SCANCODE_INSERT, PcKey::Ins},
    {SDL_SCANCODE_DELETE, PcKey::Del},    {SDL_SCANCODE_F1, PcKey::F1},
    {SDL_SCANCODE_F2, PcKey::F2},         {SDL_SCANCODE_F3, PcKey::F3},
    {SDL_SCANCODE_F4, PcKey::F4},         {SDL_SCANCODE_F5, PcKey::F5},
    {SDL_SCANCODE_F6, PcKey::F6},         {SDL_SCANCODE_F7, PcKey::F7},
    {SDL_SCANCODE_F8, PcKey::F8},         {SDL_SCANCODE_F9, PcKey::F9},
    {SDL_SCANCODE_F10, PcKey::F10},       {SDL_SCANCODE_F11, PcKey::F11},
};

// The keypad with Num Lock off: the cursor block's keys.
constexpr KeyPlace kKeypad[] = {
    {SDL_SCANCODE_KP_7, PcKey::Home},         {SDL_SCANCODE_KP_8, PcKey::Up},
    {SDL_SCANCODE_KP_9, PcKey::PgUp},         {SDL_SCANCODE_KP_4, PcKey::Left},
    {SDL_SCANCODE_KP_5, PcKey::KeypadCentre}, {SDL_SCANCODE_KP_6, PcKey::Right},
    {SDL_SCANCODE_KP_1, PcKey::End},          {SDL_SCANCODE_KP_2, PcKey::Down},
    {SDL_SCANCODE_KP_3, PcKey::PgDn},         {SDL_SCANCODE_KP_0, PcKey::Ins},
    {SDL_SCANCODE_KP_PERIOD, PcKey::Del},
};

// The signs among the character keys, by their place and by the character they type.
struct SignKey {
  SDL_Scancode place;
  SDL_Keycode typed;
  PcKey key;
};
constexpr SignKey kSigns[] = {
    {SDL_SCANCODE_MINUS, SDLK_MINUS, PcKey::Minus},
    {SDL_SCANCODE_EQUALS, SDLK_EQUALS, PcKey::Equals},
    {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, PcKey::BracketLeft},
    {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, PcKey::Backslash},
    {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, PcKey::BracketRight},
};

PcKey offset(PcKey first, int by) {
  return static_cast<PcKey>(static_cast<int>(first) + by);
}

PcKey find(const KeyPlace* begin, const KeyPlace* end, SDL_Scancode sc) {
  for (const KeyPlace* k = begin; k != end; ++k)
    if (k->sdl == sc) return k->key;
  return PcKey::None;
}

// The character key at a place, for Alt: the scan code follows the key, not the layout.
PcKey keyAtPlace(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return offset(PcKey::A, sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
    return offset(PcKey::Digit1, sc - SDL_SCANCODE_1);
  for (const SignKey& k : kSigns)
    if (k.place == sc) return k.key;
  return PcKey::None;
}

// The character key that types `key`, for Ctrl: the layout decides the letter.
PcKey keyTyping(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return offset(PcKey::A, key - SDLK_a);
  if (key >= SDLK_1 && key <= SDLK_9) return offset(PcKey::Digit1, key - SDLK_1);
  if (key == SDLK_0) return PcKey::Digit0;
  for (const SignKey& k : kSigns)
    if (k.typed == key) return k.key;
  return PcKey::None;
}

}  // namespace

KeyDownMeaning keyDownMeaning(SDL_Scancode sc, SDL_Keycode key, Uint16 mod) {
  const bool shift = mod & KMOD_SHIFT;
  // Only the left Alt key: the right one is AltGr on many layouts and types characters.
  const unsigned modifiers = (shift ? kPcShift : 0u) | ((mod & KMOD_CTRL) ? kPcCtrl : 0u) |
                             ((mod & KMOD_LALT) ? kPcAlt : 0u);
  PcKey pc = find(std::begin(kNamedKeys), std::end(kNamedKeys), sc);
  if (pc == PcKey::None) {
    if (const PcKey keypad = find(std::begin(kKeypad), std::end(kKeypad), sc);
        keypad != PcKey::None) {
      // With Num Lock on, or Shift held, the keypad types its digits (text events).
      if (((mod & KMOD_NUM) != 0) != shift) return {"", false};
      pc = keypad;
    } else if (modifiers & kPcAlt) {
      pc = keyAtPlace(sc);
    } else if (modifiers & kPcCtrl) {
      pc = keyTyping(key);
    }
  }
  // A key that types a character leaves it to the text events; any other key's text is
  // not the program's.
  const std::optional<std::string> pcKey = pcKeyString(pc, modifiers);
  return pcKey ? KeyDownMeaning{*pcKey, true} : KeyDownMeaning{"", false};
}

}  // namespace fenk::platform
