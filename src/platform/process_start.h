// SPDX-License-Identifier: GPL-3.0-or-later
// What each of fenk's programs (fenk, fenk-convert, fenk-printview) makes sure of before
// it opens its first file, so that a file of its own never takes the place of a
// standard stream and a file size limit is a failure to report, not the end of the run.
#pragma once

namespace fenk::platform {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is not open (for reading
// on 0, for writing on 1 and 2). Without it the first file or pipe the program opens
// would take a closed one, and a line meant for standard error would go into it.
void openClosedStandardStreams();

// Ignores SIGXFSZ: a write past the file size limit (RLIMIT_FSIZE) then fails with
// EFBIG, which the program reports as the failure of that write, keeping the old
// files, in place of being killed with the new file cut short.
void ignoreFileSizeSignal();

}  // namespace fenk::platform
