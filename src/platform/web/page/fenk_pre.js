// SPDX-License-Identifier: GPL-3.0-or-later
// The page's half of the browser backend, built into fenk.js: the canvas, the key
// queue and the waits, Web Audio, the text screen, and the program's calls on the work
// folder's storage, which is fenk_store.js beside it. The C++ side reaches it through
// Module.fenkWeb (src/platform/web/page_bridge_web.cpp); the page (fenk_page.js) sets
// Module.fenkOptions and the Module.fenk* hooks it calls.
Module.fenkWeb = (function () {
  'use strict';
  var EGA = Module.fenkEgaPalette;  // the program's palette, set ahead of this script
  var W = 640, H = 350;
  var store = Module.fenkStore;
  var web = {
    folder: store.folder,
    keys: [],          // queued key events: {code, key, mods}
    keysTaken: 0,      // key events the program has taken
    wake: null,        // resolves the wait in progress
    waiting: 0,        // 0: running; 1: a timed wait; 2: a wait without a limit
    asleep: false,     // the program sleeps in a wait or a call on the storage
    storageCall: false,  // … in a call on the storage (the save lock, a commit, the bytes free)
    started: false,    // the program has waited for a key once (its settings are loaded)
    frames: 0,         // pages shown
    firstFrameAt: 0,   // performance.now() of the first page shown
    idleWaiters: [],
  };
  Object.defineProperty(web, 'syncs', {get: function () { return store.stores; }});

  // ---- the canvas ---------------------------------------------------------------------
  // The rows handed over are shown at the browser's next frame, so that the program's
  // fastest redraws cost no more than the screen can show; a wait for a key shows them at
  // once. The backend keeps the bytes they come from as they are until it hands over more.
  var ctx2d = null, image = null, words = null, from = 0, firstRow = H, endRow = 0;
  var frameAsked = false, rgba = new Uint32Array(16);
  for (var i = 0; i < 16; i++) {
    var c = EGA[i];
    rgba[i] = 0xFF000000 | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  function paint() {
    frameAsked = false;
    if (firstRow >= endRow) return;
    if (!ctx2d) {
      var canvas = document.getElementById('screen');
      ctx2d = canvas.getContext('2d', {alpha: false});
      image = ctx2d.createImageData(W, H);
      words = new Uint32Array(image.data.buffer);
    }
    var page = HEAPU8.subarray(from, from + W * H);
    for (var p = firstRow * W, end = endRow * W; p < end; p++) words[p] = rgba[page[p] & 15];
    ctx2d.putImageData(image, 0, 0, 0, firstRow, W, endRow - firstRow);
    firstRow = H;
    endRow = 0;
    if (web.frames++ === 0) {
      web.firstFrameAt = performance.now();
      if (Module.fenkFirstFrame) Module.fenkFirstFrame();
    }
  }
  web.draw = function (pixels, first, count) {
    from = pixels;
    firstRow = Math.min(firstRow, first);
    endRow = Math.max(endRow, first + count);
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(paint);
    }
  };
  // Shows rows still waiting for the browser's next frame (the page's F12).
  web.paintNow = paint;

  // ---- waits and keys -----------------------------------------------------------------
  // The wait of a program that has nothing to do until a key or a deadline: calls
  // `done` then (at once when a key is queued). What other tabs stored meanwhile is in
  // memory before the program goes on (refreshSoon).
  var timer = null, resume = null, stale = false;
  function whenFresh(go) {
    var r = store.refreshing();
    if (r) r.then(go);
    else go();
  }
  function wake() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    web.wake = null;
    var r = resume;
    resume = null;
    whenFresh(function () {
      web.waiting = 0;
      web.asleep = false;
      r();
    });
  }
  web.wait = function (timeout, done) {
    if (stale) web.refreshSoon();
    web.asleep = true;
    resume = done;
    web.wake = wake;
    if (web.keys.length) { wake(); return; }
    if (store.pending()) store.store();
    web.waiting = timeout < 0 ? 2 : 1;
    if (timeout >= 0) {
      timer = setTimeout(wake, timeout);
    } else {
      paint();
      web.started = true;
      web.noticeIdle();
    }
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
    web.keysTaken++;
    if (Module.fenkKeyTaken) Module.fenkKeyTaken(web.keysTaken);
    return e.mods;
  };

  web.showGraphics = function (graphics) {
    if (Module.fenkShowGraphics) Module.fenkShowGraphics(!!graphics);
  };
  web.writeText = function (text) {
    if (Module.fenkWriteText) Module.fenkWriteText(text);
  };

  // Sound: one tone at a time, a new one cutting the last; the context starts at the
  // first key, since browsers allow sound only after a user gesture, and rests between
  // tones (a running audio context costs the browser processor time while it is silent).
  var audio = null, tone = null;
  web.startSound = function () {
    if (audio || (Module.fenkOptions && Module.fenkOptions.sound === false)) return;
    var A = window.AudioContext || window.webkitAudioContext;
    if (!A) return;
    audio = new A();
    audio.suspend();
  };
  web.tone = function (frequency, duration) {
    if (!audio) return;
    if (tone) try { tone.stop(); } catch (e) {}
    if (audio.state === 'suspended') audio.resume();
    var osc = audio.createOscillator(), gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = frequency;
    gain.gain.value = 0.08;
    osc.connect(gain).connect(audio.destination);
    osc.onended = function () {
      if (tone !== osc) return;
      tone = null;
      audio.suspend();
    };
    osc.start();
    osc.stop(audio.currentTime + duration / 1000);
    tone = osc;
  };

  web.ended = function (status) {
    paint();
    store.store().then(function () {
      if (Module.fenkEnded) Module.fenkEnded(status);
    });
  };

  // ---- the work folder (fenk_store.js) ------------------------------------------------
  // The program uses the folder now: a file is open on its channel, or it is in a call
  // on the storage or holds the save lock; the page leaves the folder alone meanwhile.
  web.busy = function () {
    return web.storageCall || store.holder === 'program' ||
           (typeof Module._fenk_web_files_busy === 'function' && Module._fenk_web_files_busy() === 1);
  };
  // What other tabs stored is read into memory now, unless the program is using the
  // folder: then at its next wait.
  web.refreshSoon = function () {
    stale = web.busy();
    if (!stale) store.refresh();
  };
  store.onOthers(web.refreshSoon);
  // A call on the storage can sleep only when the program made it: one the page makes
  // while the program sleeps (keeping the settings as the page goes away) answers at once.
  web.mayWait = function () { return !web.asleep; };
  function storageCall(work) {
    web.asleep = web.storageCall = true;
    work(function () { web.asleep = web.storageCall = false; });
  }
  // The save lock, and then the folder up to date: `done(1)`, or `done(0)` when another
  // tab held the lock for `wait_ms`.
  web.lockFolder = function (wait_ms, done) {
    storageCall(function (finish) {
      store.lock('program', wait_ms, function (held) {
        if (!held) { finish(); done(0); return; }
        store.refresh().then(function () { finish(); done(1); });
      });
    });
  };
  web.unlockFolder = function () { if (store.holder === 'program') store.unlock(); };
  // A commit's files ([from, as] paths) stored: `done(null)`, or `done(reason)` when the
  // browser refused them. Without `done` (a call of the page's) the store only begins.
  web.keepFiles = function (files, done) {
    if (!done) { store.keep(files); return; }
    storageCall(function (finish) {
      store.keep(files).then(function (e) {
        finish();
        done(e ? 'the browser did not store the save (' + store.reason(e) + '); the old files stay' : null);
      });
    });
  };
  // The bytes the storage estimate leaves, for `done` (−1 when the browser tells none).
  function bytesLeft(usage, quota) { return quota < 0 ? -1 : Math.max(0, quota - usage); }
  web.bytesFree = function (done) {
    storageCall(function (finish) {
      store.estimate(function (usage, quota) { finish(); done(bytesLeft(usage, quota)); });
    });
  };
  web.bytesFreeKnown = function () { return bytesLeft(store.usage, store.quota); };
  web.sync = function () { return store.store(); };
  web.names = store.names;
  // Every file with its bytes (for the tests).
  web.files = function () {
    var out = new Map();
    store.names().forEach(function (n) { out.set(n, FS.readFile(store.folder + '/' + n)); });
    return out;
  };
  web.loadFolder = store.open;
  web.watchFolder = store.watch;
  return web;
})();
