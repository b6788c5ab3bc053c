// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP as a request to quit, in the window and headless alike.
//
// While a QuitSignals exists, none of these signals ends the process. Each one asks
// the keyboard to quit (Keyboard::requestQuit: from then on every read and wait
// answers ESC, so that a save, export or printout in progress ends as its ESC path
// does, keeping the old files, and the command loop then leaves as Q does, writing the
// configuration), and it makes wakeFd() readable, so that a backend blocked in a wait
// for events can end that wait (VideoBackend::watchQuitSignals). Only one exists at a
// time; a second one catches nothing.
#pragma once

namespace fenk::platform {

class Keyboard;

class QuitSignals {
 public:
  // `keys` is asked to quit at each signal; null: the signals only wake the waits.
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

}  // namespace fenk::platform
