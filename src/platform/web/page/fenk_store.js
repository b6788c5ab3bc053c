// SPDX-License-Identifier: GPL-3.0-or-later
// The work folder kept in the browser's IndexedDB (database fenk-work-folder, per
// origin), built into fenk.js beside the backend's half (fenk_pre.js), whose waits store
// it, and the page (fenk_page.js, fenk_folder.js), which adds, removes and renames files.
//
// The folder lives in memory (the file system of the C library) while the program
// runs. Every change to a file under it is noted by name as the file system makes it (a
// written file closed, a rename, a removal); store() writes what the noted names hold
// now, and removes what they no longer name, in one IndexedDB transaction. The program's
// own staged commits keep a save whole within the folder, and the backend stores only at
// the program's waits, so a reload at any moment finds the folder as it stood at one of
// them: a save is never half stored. Only names are remembered between stores, never a
// copy of the bytes.
Module.fenkStore = (function () {
  'use strict';
  var FOLDER = '/work';
  var store = {
    folder: FOLDER,
    stores: Promise.resolve(),  // settles when every store begun so far has settled
  };
  var db = null;
  var known = new Set();     // names the database holds
  var noted = new Set();     // names changed since the last store
  var everything = false;    // a change that names cannot describe: store all of it
  var listeners = [];

  function openDb() {
    return new Promise(function (resolve, reject) {
      var r = indexedDB.open('fenk-work-folder', 1);
      r.onupgradeneeded = function () {
        r.result.createObjectStore('files');
        r.result.createObjectStore('meta');
      };
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
  }

  // The path of `path` from the root, "." and ".." taken out.
  function absolute(path) {
    var parts = [];
    var full = path.charAt(0) === '/' ? path : FS.cwd() + '/' + path;
    full.split('/').forEach(function (p) {
      if (p === '..') parts.pop();
      else if (p !== '' && p !== '.') parts.push(p);
    });
    return '/' + parts.join('/');
  }
  // The name within the work folder of a path, or null for a path outside it.
  function nameOf(path) {
    if (typeof path !== 'string') return null;
    var full = absolute(path);
    return full.indexOf(FOLDER + '/') === 0 ? full.slice(FOLDER.length + 1) : null;
  }
  function note(path) {
    var name = nameOf(path);
    if (name !== null) noted.add(name);
  }

  // The names of the files under the folder, sub-folders' as "SUB/NAME".
  function walk(dir, prefix, out) {
    FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = dir + '/' + name, st = FS.stat(path);
      if (FS.isDir(st.mode)) walk(path, prefix + name + '/', out);
      else if (FS.isFile(st.mode)) out.push(prefix + name);
    });
    return out;
  }
  function isFile(name) {
    var found = FS.analyzePath(FOLDER + '/' + name);
    return found.exists && FS.isFile(found.object.mode);
  }

  store.names = function () { return walk(FOLDER, '', []); };
  store.pending = function () { return everything || noted.size > 0; };

  // Stores the noted changes; the promise settles with true once they are on disk (or
  // when nothing was to store), false when the browser refused them; they are noted
  // again then, for the next store. `progress(done, total)` follows the files written.
  store.store = function (progress) {
    var names = noted;
    if (everything) store.names().concat(Array.from(known)).forEach(function (n) { names.add(n); });
    noted = new Set();
    everything = false;
    if (!db || !names.size) return store.stores;
    var tx = db.transaction('files', 'readwrite'), files = tx.objectStore('files');
    var puts = [], gone = [], done = 0;
    names.forEach(function (name) {
      if (isFile(name)) puts.push(name);
      else if (known.has(name)) gone.push(name);
    });
    puts.forEach(function (name) {
      files.put(FS.readFile(FOLDER + '/' + name), name).onsuccess = function () {
        if (progress) progress(++done, puts.length);
      };
    });
    gone.forEach(function (name) { files.delete(name); });
    if (tx.commit) tx.commit();
    var settled = new Promise(function (resolve) {
      tx.oncomplete = function () {
        puts.forEach(function (n) { known.add(n); });
        gone.forEach(function (n) { known.delete(n); });
        listeners.forEach(function (f) { f(puts, gone); });
        resolve(true);
      };
      tx.onabort = function () {
        names.forEach(function (n) { noted.add(n); });
        console.warn('fenk: the work folder could not be stored: ' + (tx.error || 'aborted'));
        resolve(false);
      };
    });
    store.stores = store.stores.then(function () { return settled; });
    return store.stores;
  };
  // Calls `f(written, removed)` after every store that changed the database.
  store.onStored = function (f) { listeners.push(f); };

  // Opens the database and loads the folder into memory; on the first visit, copies in
  // the files that `examples()` resolves to ({name, data} each). A browser that keeps no
  // database (a private window that refuses it) leaves the folder to this visit.
  store.open = function (examples) {
    FS.mkdir(FOLDER);
    return openDb().then(function (opened) {
      db = opened;
      return new Promise(function (resolve, reject) {
        var tx = db.transaction(['files', 'meta'], 'readonly'), seen = false;
        tx.objectStore('meta').get('examples').onsuccess = function (e) { seen = !!e.target.result; };
        tx.objectStore('files').openCursor().onsuccess = function (e) {
          var cur = e.target.result;
          if (!cur) return;
          var name = String(cur.key), parts = name.split('/');
          for (var k = 1; k < parts.length; k++) {
            var d = FOLDER + '/' + parts.slice(0, k).join('/');
            if (!FS.analyzePath(d).exists) FS.mkdir(d);
          }
          FS.writeFile(FOLDER + '/' + name, new Uint8Array(cur.value));
          known.add(name);
          cur.continue();
        };
        tx.oncomplete = function () { resolve(seen); };
        tx.onabort = function () { reject(tx.error); };
      });
    }).then(function (seen) {
      if (seen) return;
      return examples().then(function (files) {
        files.forEach(function (f) { FS.writeFile(FOLDER + '/' + f.name, f.data); noted.add(f.name); });
        db.transaction('meta', 'readwrite').objectStore('meta').put(true, 'examples');
        return store.store();
      });
    }).catch(function (e) {
      db = null;
      console.warn('fenk: the work folder is kept for this visit only: ' + e);
    });
  };

  // From here on every change the file system makes under the folder is noted, whoever
  // makes it: the program through the C library, or the page.
  store.watch = function () {
    function after(name, notes) {
      var f = FS[name];
      FS[name] = function () {
        notes.apply(null, arguments);
        return f.apply(FS, arguments);
      };
    }
    after('close', function (stream) { if ((stream.flags & 3) !== 0) note(stream.path); });
    after('rename', function (from, to) { note(from); note(to); });
    after('unlink', note);
    after('truncate', function (path) {
      if (typeof path === 'string') note(path);
      else everything = true;  // an open file's node: its close notes it too
    });
    // A folder made or removed changes the names of all it holds.
    after('mkdir', function (path) { if (nameOf(path) !== null) everything = true; });
    after('rmdir', function (path) { if (nameOf(path) !== null) everything = true; });
    after('symlink', function (target, path) { if (nameOf(path) !== null) everything = true; });
  };
  return store;
})();
