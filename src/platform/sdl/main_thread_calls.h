// SPDX-License-Identifier: GPL-3.0-or-later
// Calls that SDL wants made on the main thread, asked for by other threads (the sound
// worker, when a sound has ended: the audio subsystem is stopped on the main thread).
// Asking wakes the window's wait for events, and the window makes the calls as it
// collects its events; without an open window they wait, and whoever they belong to
// drops them before it goes.
#pragma once

namespace fenk::platform {

using MainThreadCall = void (*)(void* arg);

// Asks for fn(arg) on the main thread; from any thread, never blocks.
void callOnMainThread(MainThreadCall fn, void* arg);
// Readable while calls wait (for a wait of the window's own), or -1.
int mainThreadCallsFd();
// Makes the calls that wait, in the order asked; on the main thread.
void runMainThreadCalls();
// Drops the calls for `arg` that have not been made; on the main thread.
void dropMainThreadCalls(void* arg);

}  // namespace fenk::platform
