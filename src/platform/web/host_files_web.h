// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's host files: the C library's file system in memory, as on any host,
// with the work folder's storage in the browser (page/fenk_store.js) behind three calls:
//   - a folder's save lock is the work folder's Web Lock, which every tab of the page's
//     origin shares, so that saves in two tabs follow one another as two fenks' saves in
//     one folder do; once the lock is this tab's, the folder in memory holds what the
//     other tabs stored before it;
//   - a commit's files are kept in one IndexedDB transaction, all or none, which the
//     commit waits for; a refusal (the storage full, a browser that keeps none) is a
//     full disk with the browser's reason;
//   - the bytes free are what the browser's storage estimate leaves.
// The waits sleep in the page (ASYNCIFY). A call the page makes while the program waits
// (keeping the settings when the page goes away) cannot wait: its save goes unlocked,
// and its store starts without being waited for.
#pragma once

namespace fenk::platform {

class HostFiles;

// The one instance: the page has one work folder.
HostFiles& webHostFiles();

}  // namespace fenk::platform
