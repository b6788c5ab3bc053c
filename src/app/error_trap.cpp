// The main and start-up error traps and the table of error texts.
#include "app/error_trap.h"

#include "console/message_line.h"
#include "state/number_text.h"

namespace fenk::app {

std::string errorText(int n) {
  switch (n) {
    case 7:
      return "Out of memory";
    case 24:
    case 25:
      return "Printer fault";
    case 27:
      return "Out of paper";
    case 52:
      return "Bad file name";
    case 53:
      return ".WAV file not found";
    case 54:
      return "Bad file mode";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 64:
      return "Bad file name";
    case 70:
      return "Disk is write protected";
    case 71:
      return "Disk not ready";
    case 72:
      return "Disk media error";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      break;
  }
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
  io.trap.install([&s, &io, busy = false](int n) mutable {
    if (busy) return;
    busy = true;
    errorTrap(s, io, n);
    busy = false;
  });
}

void installStartupTrap(state::ScopeState& s, platform::Platform& io) {
  io.trap.install([&s](int n) { startupTrap(s, n); });
}

}  // namespace fenk::app
