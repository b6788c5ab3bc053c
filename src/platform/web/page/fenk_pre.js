// SPDX-License-Identifier: GPL-3.0-or-later
// The page's half of the browser backend, built into fenk.js: the canvas, the key
// queue and the waits, Web Audio and the text screen; the work folder's store is
// fenk_store.js beside it. The C++ side reaches it through Module.fenkWeb
// (src/platform/web/page_bridge_web.cpp); the page (fenk_page.js) sets Module.fenkOptions
// and the Module.fenk* hooks it calls.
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
  // `done` then (at once when a key is queued).
  var timer = null, resume = null;
  function wake() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    web.wake = null;
    web.waiting = 0;
    var r = resume;
    resume = null;
    r();
  }
  web.wait = function (timeout, done) {
    if (web.keys.length) { done(); return; }
    if (store.pending()) store.store();
    resume = done;
    web.wake = wake;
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
  web.sync = function (progress) { return store.store(progress); };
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
