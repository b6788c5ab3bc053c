// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP: the quit signals, in the window and headless alike, and
// in the companion tools.
//
// In fenk, while a QuitSignals exists, none of these signals ends the process. Each one
// asks the keyboard to quit (Keyboard::requestQuit: from then on every read and wait
// answers ESC, so that a save, export or printout in progress ends as its ESC path
// does, keeping the old files, and the command loop then leaves as Q does, writing the
// configuration), and it makes wakeFd() readable, so that a backend blocked in a wait
// for events can end that wait (VideoBackend::watchQuitSignals). Only one exists at a
// time; a second one catches nothing. The program holds the signals back
// (holdQuitSignals) from its first instruction until a QuitSignals stands, and again
// once its run is over, so that no quit signal ends it in between.
//
// In the companion tools (endOnQuitSignals), a quit signal removes the staged files
// that the saves in progress have marked (removeOnQuit) and then ends the process as
// the signal does by default.
#pragma once

#include <signal.h>

#include <string>

namespace fenk::platform {

class Keyboard;

// The one list of the quit signals.
inline constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

class QuitSignals {
 public:
  // `keys` is asked to quit at each signal; null: the signals only wake the waits.
  // The quit signals held back are let through once the handlers stand.
  explicit QuitSignals(Keyboard* keys);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // False when the signals could not be caught (another QuitSignals exists).
  bool active() const { return wakeFd_ >= 0; }
  // Readable once a signal has come, until whoever watches it reads what is there.
  int wakeFd() const { return wakeFd_; }

 private:
  int wakeFd_ = -1;
};

// Holds the quit signals back for the rest of the process (until a QuitSignals lets
// them through): one that comes meanwhile waits, and one that comes after the last
// QuitSignals is gone never ends the process.
void holdQuitSignals();

// In a program's main file: holds the quit signals back from its first instruction,
// before any library's start-up code runs (an entry of .preinit_array).
#define FENK_HOLD_QUIT_SIGNALS_FROM_THE_START()                                                \
  [[maybe_unused]] __attribute__((section(".preinit_array"),                                   \
                                  used)) static void (*const fenkHoldQuitSignals)(int, char**, \
                                                                                  char**) =    \
      [](int, char**, char**) { ::fenk::platform::holdQuitSignals(); }

// For the companion tools: from now on a quit signal removes every file marked with
// removeOnQuit and then ends the process as the signal would have (a signal the
// caller ignores, as under nohup, stays ignored). The signals held back are let through.
void endOnQuitSignals();

// Marks the file `path` to be removed at a quit signal (in the tools; the program
// removes its staged files on its own ESC path): a number for keepOnQuit, or −1 when
// too many are marked (eight at once) or the path is too long to mark.
int removeOnQuit(const std::string& path);
// Takes the mark `mark` back; −1 is no mark.
void keepOnQuit(int mark);

// Holds the quit signals back while it exists: for the time that a commit renames
// files, or a library writes temporary files of its own that no handler can name. A
// signal that comes meanwhile takes effect once it is gone.
class QuitSignalsHeld {
 public:
  QuitSignalsHeld();
  ~QuitSignalsHeld();
  QuitSignalsHeld(const QuitSignalsHeld&) = delete;
  QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

 private:
  sigset_t before_;  // the signal mask before
};

}  // namespace fenk::platform
