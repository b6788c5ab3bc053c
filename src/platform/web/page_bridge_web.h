// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser backend: the few calls into the page's script
// (page/fenk_pre.js) that the backend makes, declared as plain functions. The canvas,
// the key queue, Web Audio, the clock, the text screen and the work folder's storage all
// live in the page; this header is the one seam between them and the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/host_files.h"

namespace fenk::platform::web {

// Shows the rows first … first + count − 1 of a 640 × 350 page of colour numbers on the
// canvas (colours of the EGA palette); the rest of the canvas stays. The canvas shows
// them at the browser's next frame, or at the next wait for a key, whichever comes
// first, from `pixels`, which must stay as they are until the next drawPage.
void drawPage(const std::uint8_t* pixels, int first, int count);
// Sleeps until a key event is queued or timeout_ms passes (negative: no limit; 0: only
// gives the browser its turn). The page draws and syncs its storage meanwhile.
void waitForEvent(int timeout_ms);
// Takes the oldest queued key event: its code and key texts into the buffers (NUL-ended)
// and its WebModifier bits as the result; −1 when none is queued.
int takeKeyEvent(char* code, int codeSize, char* key, int keySize);
// Shows the graphics screen (true) or the text screen that follows it (false).
void showGraphics(bool graphics);
// Appends UTF-8 text to the text screen.
void writeText(const char* utf8, int length);
// A square tone through Web Audio; returns at once.
void playTone(double frequency_hz, double duration_ms);
// The run has ended with this exit status.
void runEnded(int status);
// performance.now(), in milliseconds with a fraction.
double now_ms();
// The local date and time: year, month, day, hour, minute, second, hundredths.
void localTime(int fields[7]);

// The work folder's storage (page/fenk_store.js). Each call that waits sleeps in the
// page; called from the page while the program waits, none of them can, and each
// answers at once as said.
//
// Takes the work folder's save lock, which the origin's tabs share, waiting up to
// wait_ms for another tab to give it up (0: only when it is free), and then brings the
// folder in memory up to date with what other tabs stored. False when another tab held
// it all that time. Called from the page: true, the lock not taken.
bool takeSaveLock(int wait_ms);
// Gives the lock up (nothing when this tab holds none).
void giveUpSaveLock();
// Stores the files of a commit, each `from`'s bytes under `as`'s name, in one
// transaction: true once it is stored; false when the browser refused it, with its
// reason in `reason`, and nothing stored. Called from the page: true, the store begun.
bool keepInStorage(const std::vector<CommittedFile>& files, std::string& reason);
// The bytes the browser's storage estimate leaves the page, when it tells. Called from
// the page: the last estimate.
std::optional<std::uint64_t> storageBytesFree();

}  // namespace fenk::platform::web
