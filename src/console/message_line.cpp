// SPDX-License-Identifier: GPL-3.0-or-later
// Message line and line editor.
#include "console/message_line.h"

#include <algorithm>
#include <string>

#include "platform/key_codes.h"
#include "state/number_text.h"

namespace fenk::console {

namespace {
const std::string kBlock(1, static_cast<char>(219));
}  // namespace

int centringColumn(std::size_t length) {
  return state::roundHalfEven(40.0 - static_cast<double>(length) / 2.0);
}

void showMessage(state::ScopeState& s, platform::Platform& io, std::string_view text) {
  auto& scr = io.screen;
  scr.setScreenPages(0, 0);
  scr.setTextColour(s.colours.keyColour);
  scr.moveCursor(kMessageRow, 1);
  scr.printText(kBlankRow);
  scr.moveCursor(kMessageRow, centringColumn(text.size()));
  scr.printText(text);
}

void showMessageBothPages(state::ScopeState& s, platform::Platform& io, std::string_view text) {
  auto& scr = io.screen;
  for (int page = 0; page <= 1; ++page) {
    scr.setScreenPages(page, 0);
    scr.setTextColour(s.colours.alertColour);
    scr.moveCursor(kMessageRow, 1);
    scr.printText(kBlankRow);
    scr.moveCursor(kMessageRow, centringColumn(text.size()));
    scr.printText(text);
  }
  scr.setScreenPages(0, 0);
}

void editLine(state::ScopeState&, platform::Platform& io, int maxLength, std::string& text) {
  auto& scr = io.screen;
  const int row = scr.cursorRow();
  const int startColumn = scr.cursorColumn();
  int n = 0;
  text.clear();
  // An extended key is appended as its two bytes but counts as one position, and the
  // text keeps only its first n bytes: kept as the editor always behaved.
  for (;;) {
    scr.moveCursor(row, startColumn + n);
    scr.printText(kBlock);
    scr.moveCursor(row, startColumn + n);
    std::string key = io.keys.waitKey();
    if (key == platform::kKeyBackspace) {
      if (n > 0) --n;
      text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(n)));
      scr.printText(" ");
      scr.moveCursor(row, startColumn + n);
      scr.printText(" ");
      scr.moveCursor(row, startColumn + n);
    } else if (key == platform::kKeyEnter) {
      scr.moveCursor(row, startColumn + n);
      scr.printText(" ");
      text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(n)));
      return;
    } else if (key == platform::kKeyEsc) {
      text.clear();
      return;
    } else if (n + 1 > maxLength || startColumn + n + 1 > platform::kTextColumns) {
      // Full line, or the block would have to leave column 80: the line holds what
      // fits and the key is refused with the same tone.
      io.speaker.playTone(1000, 0.5);
    } else {
      text += key;
      scr.printText(key);
      ++n;
    }
  }
}

std::string askLine(state::ScopeState& s, platform::Platform& io, std::string_view prompt,
                    int maxLength) {
  showMessage(s, io, prompt);
  std::string text;
  editLine(s, io, maxLength, text);
  showMessage(s, io, "");
  return text;
}

}  // namespace fenk::console
