// SPDX-License-Identifier: GPL-3.0-or-later
// The work folder kept in the browser's IndexedDB (database fenk-work-folder, per
// origin), built into fenk.js beside the backend's half (fenk_pre.js), and shared by
// every tab of the origin.
//
// The folder lives in memory (the file system of the C library) while the program runs;
// the database holds it between visits, and it is the truth: the folder in memory is
// this tab's copy of it. Every write is one IndexedDB transaction, all or none, which
// also counts the folder's generation up and notes it as each written file's version
// (the record "versions" of the store "meta"):
//   - keep(): a commit of the program's (its pair, its configuration, an export), before
//     the commit puts the files in place; the commit waits for it, under the folder's
//     save lock;
//   - change(): what the page does to the folder (adding, renaming, deleting files),
//     under the lock, and put in memory only once it is stored;
//   - store(): the other changes the program makes (a printer job appended), noted by
//     name as the file system makes them and stored at the program's waits.
// A refused write changes nothing: the folder in memory stays what the database holds.
// After each write the other tabs are told (BroadcastChannel); refresh() reads again the
// files whose versions differ from this tab's, which the backend does before the
// program's next read and whenever the lock becomes this tab's, so that no save is ever
// based on a stale copy of the folder.
Module.fenkStore = (function () {
  'use strict';
  var FOLDER = '/work', NAME = 'fenk-work-folder';
  var O_TRUNC = 512;  // the C library's open flag, as its streams hold it
  var store = {
    folder: FOLDER,
    stores: Promise.resolve(),  // settles when every write begun so far has settled
    holder: null,               // who holds the save lock in this tab: 'program', 'page' or null
    usage: -1,                  // the storage estimate, once asked for
    quota: -1,
    refusal: null,              // why the database cannot be used at all, when it cannot
  };
  var db = null;
  var known = new Map();     // the files as this tab has them: name -> the generation that wrote it
  var generation = 0;        // the folder's generation this tab's copy is up to date with
  var noted = new Set();     // names changed in memory and not stored yet
  var quiet = 0;             // > 0: the changes made are this module's own, not noted
  var expected = new Map();  // renames a kept commit makes next: from -> to (names)
  var refused = 0;           // when the last store() was refused (performance.now())
  var listeners = [], refusedListeners = [];
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(NAME) : null;
  var asked = false;         // persistent storage asked for

  function openDb() {
    return new Promise(function (resolve, reject) {
      var r = indexedDB.open(NAME, 1);
      r.onupgradeneeded = function () {
        r.result.createObjectStore('files');
        r.result.createObjectStore('meta');
      };
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
  }
  // Opened at once, while the program is compiled; store.open takes it from there and
  // says why when it could not be opened.
  var opening = openDb();
  opening.catch(function () {});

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
  function pathOf(name) { return FOLDER + '/' + name; }
  function note(path) {
    var name = nameOf(path);
    if (name !== null && !quiet) noted.add(name);
  }

  // The names of the files under the folder `dir` (the work folder when not given),
  // sub-folders' as "SUB/NAME".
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
    var found = FS.analyzePath(pathOf(name));
    return found.exists && FS.isFile(found.object.mode);
  }
  // Puts `data` under `name` in memory, or removes the file when `data` is null, as the
  // database has it: not noted.
  function mirror(name, data) {
    quiet++;
    try {
      if (data === null) {
        if (isFile(name)) FS.unlink(pathOf(name));
        return;
      }
      var parts = name.split('/');
      for (var k = 1; k < parts.length; k++) {
        var d = pathOf(parts.slice(0, k).join('/'));
        if (!FS.analyzePath(d).exists) FS.mkdir(d);
      }
      FS.writeFile(pathOf(name), data instanceof Uint8Array ? data : new Uint8Array(data));
    } finally {
      quiet--;
    }
  }

  store.names = function () { return walk(FOLDER, '', []); };
  store.pending = function () { return noted.size > 0; };

  // The record of versions in the transaction `tx`, for `done`: {generation, files: Map
  // of name -> generation}. A folder stored before there was one has its files at 0.
  function versions(tx, done) {
    tx.objectStore('meta').get('versions').onsuccess = function (e) {
      if (e.target.result) { done(e.target.result); return; }
      tx.objectStore('files').getAllKeys().onsuccess = function (k) {
        var files = new Map();
        k.target.result.forEach(function (n) { files.set(String(n), 0); });
        done({generation: 0, files: files});
      };
    };
  }
  // A refusal of this module's own, said in its words alone.
  function failure(name, message) {
    var e = new Error(message);
    e.name = name;
    e.own = true;
    return e;
  }
  // Why the browser refused a write, in words.
  store.reason = function (e) {
    if (!e) return 'the transaction was aborted';
    return e.own ? e.message : (e.name || 'Error') + (e.message ? ': ' + e.message : '');
  };

  // One transaction: the files of `puts` ([name, bytes] each) written and the names of
  // `gone` removed, with the record of versions. Settles with null once it is on disk,
  // or with the browser's error, nothing written. `progress(done, total)` follows the
  // files written.
  function write(puts, gone, progress) {
    var settled = new Promise(function (resolve) {
      if (!db) { resolve(store.refusal || failure('NoStorage', 'the browser keeps no storage for this page')); return; }
      var tx = null, thrown = null, record = null;
      try {
        tx = db.transaction(['files', 'meta'], 'readwrite');
        var files = tx.objectStore('files'), done = 0;
        puts.forEach(function (p) {
          files.put(p[1], p[0]).onsuccess = function () { if (progress) progress(++done, puts.length); };
        });
        gone.forEach(function (n) { files.delete(n); });
        versions(tx, function (v) {
          try {
            record = v;
            v.generation++;
            puts.forEach(function (p) { v.files.set(p[0], v.generation); });
            gone.forEach(function (n) { v.files.delete(n); });
            tx.objectStore('meta').put(v, 'versions');
          } catch (e) {
            thrown = e;
            tx.abort();
          }
        });
      } catch (e) {
        thrown = e;
        if (!tx) { resolve(e); return; }
        try { tx.abort(); } catch (x) { /* aborted already */ }
      }
      tx.oncomplete = function () {
        var written = puts.map(function (p) { return p[0]; });
        // Up to date still when no other tab wrote in between.
        if (record.generation === generation + 1) generation = record.generation;
        written.forEach(function (n) { known.set(n, record.generation); });
        gone.forEach(function (n) { known.delete(n); });
        if (channel) channel.postMessage({generation: record.generation, written: written, removed: gone});
        // Told once the change stands in memory too: a commit's renames follow its
        // write, and the program has made them by the time the page's next task runs.
        setTimeout(function () { listeners.forEach(function (f) { f(written, gone); }); }, 0);
        resolve(null);
      };
      tx.onabort = function () { resolve(thrown || tx.error || failure('AbortError', 'the transaction was aborted')); };
    });
    store.stores = store.stores.then(function () { return settled; });
    return settled;
  }

  // A commit's files, [from, as] host paths each: every `from`'s bytes stored under
  // `as`'s name (a staged file of the folder, once stored, removed), in one write.
  // Settles with null, or with the browser's error and nothing stored.
  store.keep = function (files) {
    var puts = [], gone = [], renames = [];
    files.forEach(function (f) {
      var from = nameOf(f[0]), as = nameOf(f[1]);
      if (as === null) return;  // outside the work folder: the browser keeps nothing of it
      puts.push([as, FS.readFile(f[0])]);
      if (from !== null && from !== as) {
        if (known.has(from)) gone.push(from);
        renames.push([from, as]);
      }
    });
    if (!puts.length) return Promise.resolve(null);
    return write(puts, gone).then(function (e) {
      if (e) return e;
      // Stored as they will stand: the commit's renames that follow need no store.
      puts.forEach(function (p) { noted.delete(p[0]); });
      renames.forEach(function (r) { noted.delete(r[0]); expected.set(r[0], r[1]); });
      askToPersist();
      return null;
    });
  };

  // A change of the page's: `plan()`, called once the folder is up to date, returns the
  // files to write ([name, bytes] each) and the names to remove ({puts, gone}), or null
  // to change nothing. Stored under the save lock, and made in memory once stored.
  // Settles with null, or with the browser's error and nothing changed.
  store.change = function (plan, progress) {
    return store.locked('page', 10000, function () {
      return store.refresh().then(function () {
        var p = plan();
        if (!p) return null;
        return write(p.puts, p.gone, progress).then(function (e) {
          if (e) return e;
          p.puts.forEach(function (f) { mirror(f[0], f[1]); noted.delete(f[0]); });
          p.gone.forEach(function (n) { mirror(n, null); noted.delete(n); });
          return null;
        });
      });
    });
  };

  // Stores the noted changes; settles with null once they are on disk (or when nothing
  // was to store), or with the browser's error: they are noted again then, and tried at
  // a store 10 s later at the earliest. Not while the program holds the save lock:
  // its commit stores what it puts in place.
  store.store = function () {
    if (!db || !noted.size || store.holder === 'program' ||
        (refused && performance.now() - refused < 10000)) return Promise.resolve(null);
    var names = noted, puts = [], gone = [];
    noted = new Set();
    names.forEach(function (name) {
      if (isFile(name)) puts.push([name, FS.readFile(pathOf(name))]);
      else if (known.has(name)) gone.push(name);
    });
    if (!puts.length && !gone.length) return Promise.resolve(null);
    return write(puts, gone).then(function (e) {
      refused = e ? performance.now() : 0;
      if (!e) return null;
      names.forEach(function (n) { noted.add(n); });
      var tried = puts.map(function (p) { return p[0]; }).concat(gone);
      refusedListeners.forEach(function (f) { f(tried, e); });
      return e;
    });
  };
  // `f(written, removed)` after every write that changed the database, this tab's or,
  // through refresh(), another's; `f(names, error)` after a store() that was refused.
  store.onStored = function (f) { listeners.push(f); };
  store.onRefused = function (f) { refusedListeners.push(f); };
  // `f()` whenever another tab has written.
  store.onOthers = function (f) {
    if (channel) channel.addEventListener('message', function () { f(); });
  };

  // Brings the folder in memory up to date with the database: the files whose versions
  // differ from this tab's are read again, those gone removed; this tab's own changes
  // not stored yet stay. Settles when done (at once when nothing changed).
  var refreshing = null, again = false;
  store.refresh = function () {
    if (!db) return Promise.resolve();
    if (refreshing) { again = true; return refreshing; }
    refreshing = new Promise(function (resolve) {
      var tx = db.transaction(['files', 'meta'], 'readonly'), got = new Map(), gone = [], record = null, skipped = false;
      versions(tx, function (v) {
        record = v;
        if (v.generation === generation) return;
        v.files.forEach(function (g, name) {
          if (known.get(name) === g) return;
          if (noted.has(name)) { skipped = true; return; }
          tx.objectStore('files').get(name).onsuccess = function (e) {
            if (e.target.result !== undefined) got.set(name, e.target.result);
          };
        });
        known.forEach(function (g, name) {
          if (v.files.has(name)) return;
          if (noted.has(name)) skipped = true;
          else gone.push(name);
        });
      });
      tx.oncomplete = function () {
        got.forEach(function (data, name) { mirror(name, data); known.set(name, record.files.get(name)); });
        gone.forEach(function (name) { mirror(name, null); known.delete(name); });
        if (!skipped) generation = record.generation;
        if (got.size || gone.length) listeners.forEach(function (f) { f(Array.from(got.keys()), gone); });
        resolve();
      };
      tx.onabort = function () { resolve(); };
    }).then(function () {
      refreshing = null;
      if (again) { again = false; return store.refresh(); }
    });
    return refreshing;
  };
  store.refreshing = function () { return refreshing; };

  // The folder's save lock, which every tab of the origin shares (a Web Lock), for
  // `holder`, waiting up to `wait_ms` (0: only when it is free): `done(true)` once it is
  // held, `done(false)` when another tab held it all that time. Without Web Locks (a page
  // that is not served securely) every save goes unlocked, each still one write.
  var release = null;
  store.lock = function (holder, wait_ms, answer) {
    var answered = false;
    var done = function (held) {
      if (answered) return;  // a failure after the lock was granted is not a refusal of it
      answered = true;
      answer(held);
    };
    if (!navigator.locks) { store.holder = holder; done(true); return; }
    var controller = wait_ms > 0 && typeof AbortController === 'function' ? new AbortController() : null;
    var timer = controller ? setTimeout(function () { controller.abort(); }, wait_ms) : null;
    var granted = function (lock) {
      clearTimeout(timer);
      if (!lock) { done(false); return; }
      store.holder = holder;
      return new Promise(function (r) { release = r; done(true); });
    };
    try {
      navigator.locks.request(NAME, controller ? {signal: controller.signal} : {ifAvailable: true}, granted)
        .catch(function () { done(false); });
    } catch (e) {
      // A page the browser gives no locks (an opaque origin): unlocked, as above.
      clearTimeout(timer);
      store.holder = holder;
      done(true);
    }
  };
  store.unlock = function () {
    store.holder = null;
    expected.clear();
    var r = release;
    release = null;
    if (r) r();
  };
  // Runs `work()` (a promise) under the lock for `holder`; settles as it does, or with
  // an error when the lock stayed another tab's for `wait_ms`.
  store.locked = function (holder, wait_ms, work) {
    return new Promise(function (resolve) {
      store.lock(holder, wait_ms, function (held) {
        if (!held) { resolve(failure('LockError', 'another tab kept the folder locked')); return; }
        Promise.resolve().then(work).then(function (r) { store.unlock(); resolve(r); },
                                          function (e) { store.unlock(); resolve(e); });
      });
    });
  };

  // The browser's storage estimate, for `done(usage, quota)` (−1 each when it tells none).
  store.estimate = function (done) {
    if (!navigator.storage || !navigator.storage.estimate) { done(-1, -1); return; }
    navigator.storage.estimate().then(function (e) {
      store.usage = e.usage;
      store.quota = e.quota;
      done(e.usage, e.quota);
    }, function () { done(store.usage, store.quota); });
  };
  // Asked once a visit, after the first commit kept: storage the browser may not clear
  // when it runs short of room.
  function askToPersist() {
    if (asked || !navigator.storage || !navigator.storage.persist) return;
    asked = true;
    navigator.storage.persisted().then(function (p) { return p || navigator.storage.persist(); }).catch(function () {});
  }

  // Opens the database and loads the folder into memory; on the first visit, copies in
  // the files that `examples()` resolves to ({name, data} each). A browser that keeps no
  // database (a private window that refuses it) leaves the folder to this visit, and
  // every write is refused with the reason in `refusal`.
  store.open = function (examples) {
    FS.mkdir(FOLDER);
    return opening.then(function (opened) {
      db = opened;
      db.onversionchange = function () { db.close(); };
      return new Promise(function (resolve, reject) {
        var tx = db.transaction(['files', 'meta'], 'readonly'), seen = false;
        tx.objectStore('meta').get('examples').onsuccess = function (e) { seen = !!e.target.result; };
        versions(tx, function (v) { generation = v.generation; known = new Map(v.files); });
        var loaded = new Set();
        tx.objectStore('files').openCursor().onsuccess = function (e) {
          var cur = e.target.result;
          if (!cur) return;
          mirror(String(cur.key), cur.value);
          loaded.add(String(cur.key));
          cur.continue();
        };
        tx.oncomplete = function () {
          known.forEach(function (g, name) { if (!loaded.has(name)) known.delete(name); });
          resolve(seen);
        };
        tx.onabort = function () { reject(tx.error); };
      });
    }).then(function (seen) {
      if (seen) return;
      return examples().then(function (files) {
        return write(files.map(function (f) { return [f.name, f.data]; }), []).then(function (e) {
          files.forEach(function (f) { mirror(f.name, f.data); });
          if (!e) db.transaction('meta', 'readwrite').objectStore('meta').put(true, 'examples');
        });
      });
    }).catch(function (e) {
      db = null;
      store.refusal = failure('NoStorage', 'the browser keeps no storage for this page (' + store.reason(e) + ')');
      console.warn('fenk: the work folder is kept for this visit only: ' + e);
      // The examples to load, this visit.
      return examples().then(function (files) {
        files.forEach(function (f) { mirror(f.name, f.data); });
      }, function () {});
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
    // The names a rename changes: a file's, or those of every file under a folder.
    function noteTree(path) {
      var name = nameOf(path);
      if (name === null || quiet) return;
      var found = FS.analyzePath(path);
      if (!found.exists || !FS.isDir(found.object.mode)) { noted.add(name); return; }
      walk(absolute(path), name + '/', []).forEach(function (n) { noted.add(n); });
      known.forEach(function (g, n) { if (n.indexOf(name + '/') === 0) noted.add(n); });
    }
    // A file opened for writing and closed untouched (a look at whether it may be
    // written, a sample file read) has not changed; one made has.
    after('mknod', note);
    after('write', function (stream) { stream.fenkWritten = true; });
    after('close', function (stream) {
      if ((stream.flags & 3) !== 0 && (stream.fenkWritten || (stream.flags & O_TRUNC) !== 0)) note(stream.path);
    });
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var f = nameOf(from), kept = f !== null && expected.get(f) === nameOf(to);
      if (kept) expected.delete(f);
      else noteTree(from);
      var r = rename.apply(FS, arguments);
      if (!kept) noteTree(to);
      return r;
    };
    after('unlink', note);
    after('truncate', function (path) { note(typeof path === 'string' ? path : FS.getPath(path)); });
  };
  return store;
})();
