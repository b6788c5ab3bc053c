// SPDX-License-Identifier: GPL-3.0-or-later
// The main and start-up error traps; the texts come from the table of error numbers
// (platform/errors.h).
#include "app/error_trap.h"

#include "console/message_line.h"
#include "platform/errors.h"
#include "state/number_text.h"

namespace fenk::app {

std::string errorText(int n) {
  for (const platform::ErrorText& e : platform::kErrorTexts)
    if (e.number == n) return std::string(e.text);
  std::string text = "#";
  text += state::numberText(n);
  return text;
}

void errorTrap(state::ScopeState& s, platform::Platform& io, int errorNumber) {
  io.speaker.beep();
  s.lastError = state::saturate16(static_cast<std::int64_t>(errorNumber));
  console::showMessage(s, io, "ERROR - " + errorText(s.lastError) + ". " + "Press any key...");
  io.keys.waitKey();
  console::showMessage(s, io, "");
  s.errorFlag = state::kTrue;
}

void startupTrap(state::ScopeState& s, int) {
  s.errorFlag = state::kTrue;
}

void installErrorTrap(state::ScopeState& s, platform::Platform& io) {
  // A failure inside the trap's own reporting (a message line that cannot be reached)
  // must not report again: it is dropped, and the trap goes on with its next step.
  // Each failure it reports also has its line on standard error, which the start-up
  // trap leaves out: its one failure ends the run with a message of its own.
  io.trap.install(
      [&s, &io, busy = false](int n) mutable {
        if (busy) return;
        busy = true;
        errorTrap(s, io, n);
        busy = false;
      },
      platform::TrapReports::OnStandardError);
}

void installStartupTrap(state::ScopeState& s, platform::Platform& io) {
  io.trap.install([&s](int n) { startupTrap(s, n); });
}

}  // namespace fenk::app
