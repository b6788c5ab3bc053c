// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of fenk and of its companion commands (fenk-printview,
// fenk-convert), one list for all three. Their man pages, under EXIT STATUS, say which
// run ends with which.
#pragma once

namespace fenk::platform {

enum ExitStatus : int {
  kExitDone = 0,       // fenk: the run ended as Q ends it; a command: every file written
  kExitFailed = 1,     // fenk: no screen could be opened, or a failure nothing could report;
                       // a command: a file that could not be read or written
  kExitBadUsage = 2,   // a bad option, setting or key script, or a start that could not be
                       // made (a port, a font, a work folder): nothing has run
  kExitOutOfKeys = 3,  // fenk: a headless run that ran out of keys
};

}  // namespace fenk::platform
