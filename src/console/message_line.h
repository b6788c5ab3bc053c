// SPDX-License-Identifier: GPL-3.0-or-later
// The message line, text row 43: every prompt, progress note and error is shown
// centred on it, and typed input is taken there by a one-line editor.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "state/scope_state.h"

namespace fenk::console {

// The text row of the message line.
inline constexpr int kMessageRow = 43;
// A whole text row of spaces: printed from column 1, it clears the row.
inline const std::string kBlankRow(80, ' ');

// Column at which a text of `length` characters starts: 40 − length / 2, halves to even.
int centringColumn(std::size_t length);

// Shows `text` centred on the message row of page 0 in keyColour; page 0 is left drawn and shown
// and the cursor stands right behind the text.
void showMessage(state::ScopeState& s, platform::Platform& io, std::string_view text);
// The same on both pages, in alertColour.
void showMessageBothPages(state::ScopeState& s, platform::Platform& io, std::string_view text);
// Reads up to maxLength keys at the cursor with a block cursor; ENTER gives what was
// typed, ESC gives "". A key whose echo would leave column 80 is refused with the tone.
void editLine(state::ScopeState& s, platform::Platform& io, int maxLength, std::string& text);

// A question on the message line: shows `prompt`, takes up to maxLength keys behind it
// with editLine, clears the line again and returns what was typed ("" after ESC).
std::string askLine(state::ScopeState& s, platform::Platform& io, std::string_view prompt,
                    int maxLength);

}  // namespace fenk::console
