// SPDX-License-Identifier: GPL-3.0-or-later
// The page's half of the browser backend, built into fenk.js: the canvas, the key
// queue and the waits, Web Audio, the text screen and the work folder kept in the
// browser's IndexedDB. The C++ side reaches it through Module.fenkWeb
// (src/platform/web/page_bridge_web.cpp); the page (fenk_page.js) sets Module.fenkOptions.
Module.fenkWeb = (function () {
  'use strict';
  var EGA = Module.fenkEgaPalette;  // the program's palette, set ahead of this script
  var W = 640, H = 350, FOLDER = '/work';
  var web = {
    folder: FOLDER,
    keys: [],          // queued key events: {code, key, mods}
    wake: null,        // resolves the wait in progress
    waiting: 0,        // 0: running; 1: a timed wait; 2: a wait without a limit
    frames: 0,         // pages drawn
    firstFrameAt: 0,   // performance.now() of the first page drawn
    dirty: false,      // the work folder changed since it was last stored
    syncs: Promise.resolve(),
    idleWaiters: [],
  };
  var ctx2d = null, image = null, words = null, rgba = new Uint32Array(16);
  for (var i = 0; i < 16; i++) {
    var c = EGA[i];
    rgba[i] = 0xFF000000 | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }

  web.draw = function (pixels) {
    if (!ctx2d) {
      var canvas = document.getElementById('screen');
      ctx2d = canvas.getContext('2d', {alpha: false});
      image = ctx2d.createImageData(W, H);
      words = new Uint32Array(image.data.buffer);
    }
    var page = HEAPU8.subarray(pixels, pixels + W * H);
    for (var p = 0; p < W * H; p++) words[p] = rgba[page[p] & 15];
    ctx2d.putImageData(image, 0, 0);
    if (web.frames++ === 0) web.firstFrameAt = performance.now();
  };

  // The wait of a program that has nothing to do until a key or a deadline.
  web.wait = function (timeout) {
    if (web.keys.length) return Promise.resolve();
    if (web.dirty) web.sync();
    return new Promise(function (resolve) {
      var timer = null;
      web.waiting = timeout < 0 ? 2 : 1;
      web.wake = function () {
        if (timer !== null) clearTimeout(timer);
        web.wake = null;
        web.waiting = 0;
        resolve();
      };
      if (timeout >= 0) timer = setTimeout(web.wake, timeout);
      else web.noticeIdle();
    });
  };
  web.noticeIdle = function () {
    var waiters = web.idleWaiters;
    web.idleWaiters = [];
    waiters.forEach(function (f) { f(); });
  };
  // Resolves once the program waits for a key with none queued (for the tests).
  web.idle = function () {
    if (web.waiting === 2 && !web.keys.length) return Promise.resolve();
    return new Promise(function (resolve) { web.idleWaiters.push(resolve); });
  };

  web.pushKey = function (code, key, mods) {
    web.keys.push({code: code, key: key, mods: mods});
    if (web.wake) web.wake();
  };
  web.takeKey = function (code, codeSize, key, keySize) {
    var e = web.keys.shift();
    if (!e) return -1;
    stringToUTF8(e.code, code, codeSize);
    stringToUTF8(e.key, key, keySize);
    return e.mods;
  };

  web.showGraphics = function (graphics) {
    if (Module.fenkShowGraphics) Module.fenkShowGraphics(!!graphics);
  };
  web.writeText = function (text) {
    if (Module.fenkWriteText) Module.fenkWriteText(text);
  };

  // Sound: one tone at a time, a new one cutting the last; the context starts at the
  // first key, since browsers allow sound only after a user gesture.
  var audio = null, tone = null;
  web.startSound = function () {
    if (audio || (Module.fenkOptions && Module.fenkOptions.sound === false)) return;
    var A = window.AudioContext || window.webkitAudioContext;
    if (!A) return;
    audio = new A();
    if (audio.state === 'suspended') audio.resume();
  };
  web.tone = function (frequency, duration) {
    if (!audio) return;
    if (tone) try { tone.stop(); } catch (e) {}
    var osc = audio.createOscillator(), gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = frequency;
    gain.gain.value = 0.08;
    osc.connect(gain).connect(audio.destination);
    osc.start();
    osc.stop(audio.currentTime + duration / 1000);
    tone = osc;
  };

  web.ended = function (status) {
    web.sync().then(function () {
      if (Module.fenkEnded) Module.fenkEnded(status);
    });
  };

  // ---- the work folder in IndexedDB ------------------------------------------------
  // The folder lives in memory (MEMFS) while the program runs; what it holds is stored
  // as a whole in one IndexedDB transaction whenever the program has changed it and
  // waits, so that a reload at any moment finds the folder as it stood at one of those
  // waits: a save is never half stored. The program's own staged commits keep a save
  // whole within the folder.
  var db = null, stored = new Map();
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
  function walk(dir, prefix, out) {
    FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = dir + '/' + name, st = FS.stat(path);
      if (FS.isDir(st.mode)) walk(path, prefix + name + '/', out);
      else if (FS.isFile(st.mode)) out.set(prefix + name, FS.readFile(path));
    });
    return out;
  }
  function same(a, b) {
    if (!a || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  web.files = function () { return walk(FOLDER, '', new Map()); };
  // Stores the folder as it stands now; the promise settles when it is on disk.
  web.sync = function () {
    web.dirty = false;
    if (!db) return web.syncs;
    var now = web.files(), before = stored;
    var tx = db.transaction('files', 'readwrite'), store = tx.objectStore('files');
    now.forEach(function (data, name) { if (!same(before.get(name), data)) store.put(data, name); });
    before.forEach(function (_, name) { if (!now.has(name)) store.delete(name); });
    stored = now;
    var done = new Promise(function (resolve) {
      tx.oncomplete = function () { resolve(true); };
      tx.onerror = tx.onabort = function () { stored = new Map(); resolve(false); };
    });
    web.syncs = web.syncs.then(function () { return done; });
    return web.syncs;
  };
  // Loads the stored folder into memory; on the first visit, copies the examples in.
  web.loadFolder = function (examples) {
    FS.mkdir(FOLDER);
    return openDb().then(function (opened) {
      db = opened;
      return new Promise(function (resolve) {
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
          stored.set(name, new Uint8Array(cur.value));
          cur.continue();
        };
        tx.oncomplete = function () { resolve(seen); };
      });
    }).then(function (seen) {
      if (seen) return;
      return examples().then(function (files) {
        files.forEach(function (f) { FS.writeFile(FOLDER + '/' + f.name, f.data); });
        db.transaction('meta', 'readwrite').objectStore('meta').put(true, 'examples');
        return web.sync();
      });
    }).catch(function (e) {
      db = null;
      console.warn('fenk: the work folder is kept for this visit only: ' + e);
    });
  };

  // Every change the program makes to a file goes through these; a changed folder is
  // stored at the program's next wait.
  function marking(name, writes) {
    var f = FS[name];
    FS[name] = function () {
      if (!writes || writes.apply(null, arguments)) web.dirty = true;
      return f.apply(FS, arguments);
    };
  }
  web.watchFolder = function () {
    marking('close', function (stream) { return (stream.flags & 3) !== 0; });
    marking('rename');
    marking('unlink');
    marking('rmdir');
    marking('mkdir');
    marking('truncate');
  };
  return web;
})();
