// SPDX-License-Identifier: GPL-3.0-or-later
// fenk's page: reads the URL parameters, fits the canvas to the window, turns key
// events (and the touch key bar's buttons) into the program's key queue, shows a
// loading sign until the first frame, the program's standard-error lines under the
// canvas (and why the browser did not store a change) and the text screen after Q, keeps
// the settings when the page goes away, saves the screen on F12, and makes the site work
// offline. The work folder's toolbar and panel are fenk_folder.js; the backend's own half
// is fenk_pre.js, inside fenk.js.
'use strict';
var Module = (function () {
  var params = new URLSearchParams(location.search);
  var MAX_SCALE = 16;
  var options = {
    mono: params.has('mono') && params.get('mono') !== '0' && params.get('mono') !== 'off',
    sound: params.get('sound') !== 'off',
    aspect: params.get('aspect') === '4:3' ? 4 / 3 : 0,
    scale: Math.min(MAX_SCALE, Math.max(0, parseInt(params.get('scale') || '0', 10) || 0)),
  };
  var FONTS = ['cp865-8x8.psf.gz', 'cp850-8x8.psf.gz'];
  var $ = function (id) { return document.getElementById(id); };
  var ready = false;     // the program's key rule can be asked (the runtime is up)
  var running = false;   // the program runs (between its start and Q)
  var ended = false;     // … and has ended
  var early = [];        // key events from before `ready`, in order
  var page = window.fenkPage = {options: options, running: function () { return running; }};

  // ---- the screen fitted to the window -------------------------------------------------
  // A whole number of device pixels per pixel where one of 2 or more fits, for crisp
  // pixels; otherwise the largest size that fits, the picture's shape kept. scale=N is
  // taken where it fits; aspect=4:3 stretches the picture to 640 × 480.
  function fit() {
    var stage = $('stage'), canvas = $('screen');
    var availW = stage.clientWidth - 16, availH = stage.clientHeight - $('detail').offsetHeight - 8;
    if (document.fullscreenElement) { availW = screen.width; availH = screen.height; }
    var h = options.aspect ? 480 : 350;
    var fits = Math.max(0.1, Math.min(availW / 640, availH / h));
    var s = options.scale && options.scale <= fits ? options.scale : fits >= 2 ? Math.floor(fits) : fits;
    var dpr = window.devicePixelRatio || 1;
    canvas.style.width = Math.floor(640 * s * dpr) / dpr + 'px';
    canvas.style.height = Math.floor(h * s * dpr) / dpr + 'px';
  }
  page.fit = fit;

  // ---- the touch key bar ---------------------------------------------------------------
  // Shown at first where the screen is touched and upright; the Keys button shows or
  // hides it at any time (on a landscape phone it lies over the screen's bottom).
  var touch = (navigator.maxTouchPoints || 0) > 0 || matchMedia('(any-pointer: coarse)').matches;
  var keysChosen = null;
  function layout() {
    var portrait = matchMedia('(orientation: portrait)').matches;
    var shown = keysChosen !== null ? keysChosen : touch && portrait;
    document.body.classList.toggle('touch', touch);
    document.body.classList.toggle('keys-shown', shown);
    $('keys').hidden = !shown;
    $('keys-toggle').setAttribute('aria-pressed', String(shown));
    fit();
  }
  function buildKeyBar() {
    var bar = $('keys');
    bar.querySelectorAll('button[data-key]').forEach(function (b) {
      // The button must not take the focus: the system keyboard stays up meanwhile.
      b.addEventListener('mousedown', function (e) { e.preventDefault(); });
      b.addEventListener('click', function () { send('', b.dataset.key, 0); });
    });
    var typing = $('typing');
    $('type').addEventListener('click', function () { typing.focus(); });
    // A system keyboard types through the input (its key events say "Unidentified");
    // a real keyboard's keys come to it as to the page.
    typing.addEventListener('beforeinput', function (e) {
      e.preventDefault();
      if (e.inputType === 'deleteContentBackward') send('Backspace', 'Backspace', 0);
      else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') send('Enter', 'Enter', 0);
      else if (e.data) Array.from(e.data).forEach(function (ch) { send('', ch, 0); });
    });
    typing.addEventListener('input', function () { typing.value = ''; });
    $('keys-toggle').addEventListener('click', function () {
      keysChosen = $('keys').hidden;
      layout();
      $('screen').focus();
    });
  }

  // ---- keys ----------------------------------------------------------------------------
  // The program gets the keys it acts on (keys_web.h); every other key stays the
  // browser's. The page's own: Alt+Enter (full screen), F12 (the screen as a PNG), and
  // Tab and Shift+Tab on the screen, which go to the toolbar (ESC there comes back).
  function mods(e) {
    var altGr = e.getModifierState && e.getModifierState('AltGraph');
    return (e.shiftKey ? 1 : 0) | ((e.ctrlKey || e.metaKey) && !altGr ? 2 : 0) | (e.altKey && !altGr ? 4 : 0);
  }
  function callWithTexts(name, texts, more) {
    var ptrs = texts.map(function (t) {
      var size = lengthBytesUTF8(t) + 1, at = Module._malloc(size);
      stringToUTF8(t, at, size);
      return at;
    });
    try {
      return Module['_' + name].apply(null, ptrs.concat(more || []));
    } finally {
      ptrs.forEach(function (p) { Module._free(p); });
    }
  }
  page.callWithTexts = callWithTexts;
  function kept(code, key, m) { return callWithTexts('fenk_web_key_kept', [code, key], [m]) === 1; }
  function send(code, key, m) {
    if (ended) return;
    if (!ready) { early.push([code, key, m]); return; }
    Module.fenkWeb.startSound();
    Module.fenkWeb.pushKey(code, key, m);
  }
  function toToolbar(last) {
    var buttons = Array.from(document.querySelectorAll('#toolbar button, #toolbar a')).filter(function (b) {
      return !b.disabled && b.offsetParent !== null;
    });
    if (buttons.length) buttons[last ? buttons.length - 1 : 0].focus();
  }
  window.addEventListener('keydown', function (e) {
    if (e.isComposing || e.defaultPrevented) return;
    var target = e.target && e.target.closest ? e.target : null;
    if (target && target.closest('#toolbar, #folder, #jobview')) {
      if (e.key === 'Escape') { e.preventDefault(); $('screen').focus(); }
      return;
    }
    var m = mods(e);
    if (e.key === 'Enter' && m === 4) {
      e.preventDefault();
      if (document.fullscreenElement) document.exitFullscreen();
      else $('stage').requestFullscreen().catch(function () {});
      return;
    }
    if (e.key === 'F12' && m === 0) {
      e.preventDefault();
      savePicture();
      return;
    }
    if (e.key === 'Tab' && (m & ~1) === 0 && (!target || target === $('screen') || target === document.body)) {
      e.preventDefault();
      toToolbar((m & 1) !== 0);
      return;
    }
    // Before the program is ready the key is kept for it, but the browser's meaning of it
    // cannot be known yet and stays; it is dropped then if the program would not take it.
    if (!ready) { early.push([e.code, e.key, m]); return; }
    if (ended || !kept(e.code, e.key, m)) return;
    e.preventDefault();
    send(e.code, e.key, m);
  });
  function deliverEarlyKeys() {
    ready = true;
    early.forEach(function (k) {
      if (k[0] === '' || kept(k[0], k[1], k[2])) send(k[0], k[1], k[2]);
    });
    early = [];
  }

  // ---- the screen as a picture (F12) ---------------------------------------------------
  // As the window does: the next free FENKnnnn.PNG in the work folder.
  // The first free name, among the folder's files as they stand once it is locked.
  function savePicture() {
    if (!running) return;
    Module.fenkWeb.paintNow();
    $('screen').toBlob(function (blob) {
      blob.arrayBuffer().then(function (b) {
        var name = null;
        return Module.fenkStore.change(function () {
          var taken = new Set();
          Module.fenkWeb.names().forEach(function (n) {
            var m = /^FENK(\d{4})\.PNG$/i.exec(n);
            if (m) taken.add(parseInt(m[1], 10));
          });
          var n = 0;
          while (n < 10000 && taken.has(n)) n++;
          if (n === 10000) return null;
          name = 'FENK' + String(n).padStart(4, '0') + '.PNG';
          return {puts: [[name, new Uint8Array(b)]], gone: []};
        }).then(function (e) {
          if (e) showDetail('fenk: screenshot not written: the browser did not store it (' + Module.fenkStore.reason(e) + ')');
          else if (!name) showDetail('fenk: screenshot not written: no free FENKnnnn.PNG name');
          else showDetail('fenk: ' + name + ' saved in the work folder', true);
        });
      });
    }, 'image/png');
  }

  // ---- the standard-error line under the canvas ----------------------------------------
  // What the desktop program prints on standard error (a failure's detail: the file and
  // the host's reason) stays under the canvas until the program has taken two more keys:
  // the one that answers its "Press any key..." and the next command.
  var detailAt = -1;
  function showDetail(line, note) {
    var d = $('detail');
    d.textContent = line;
    d.classList.toggle('note', !!note);
    detailAt = Module.fenkWeb ? Module.fenkWeb.keysTaken : 0;
  }

  // ---- the run -------------------------------------------------------------------------
  function fetchExamples() {
    return Promise.all(page.exampleNames().map(function (name) {
      return fetch('examples/' + name).then(function (r) {
        if (!r.ok) throw new Error(name + ': ' + r.status);
        return r.arrayBuffer();
      }).then(function (b) { return {name: name, data: new Uint8Array(b)}; });
    }));
  }
  page.fetchExamples = fetchExamples;
  // The console fonts the glyphs are read from, fetched and unpacked while the program
  // is compiled, then put into the folder the program reads them from.
  var fontBytes = Promise.all(FONTS.map(function (name) {
    return fetch('fonts/' + name).then(function (r) {
      if (!r.ok) throw new Error(name + ': ' + r.status);
      return new Response(r.body.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
    });
  }));
  fontBytes.catch(function () { /* said when the program starts */ });
  function loadFonts() {
    var folder = '/usr/share/consolefonts';
    FS.mkdirTree(folder);
    return fontBytes.then(function (all) {
      all.forEach(function (b, i) { FS.writeFile(folder + '/' + FONTS[i], new Uint8Array(b)); });
    });
  }
  function start() {
    var web = Module.fenkWeb;
    deliverEarlyKeys();
    Promise.all([loadFonts(), web.loadFolder(fetchExamples)]).then(function () {
      FS.chdir(web.folder);
      web.watchFolder();
      var store = Module.fenkStore;
      settingsBeingKept(web.folder, store);
      if (store.refusal) showDetail('fenk: ' + store.refusal.message + ': nothing is saved beyond this visit');
      // What the program wrote besides its saves (a printer job), when the browser refused it.
      store.onRefused(function (names, e) {
        showDetail('fenk: storing ' + names.join(', ') + ': the browser did not store ' + (names.length > 1 ? 'them' : 'it') +
                   ' (' + store.reason(e) + '); tried again later');
      });
      running = true;
      document.body.classList.add('running');
      if (document.activeElement === document.body || !document.activeElement) $('screen').focus();
      if (page.folderReady) page.folderReady();
      Module.callMain(options.mono ? ['M'] : []);
    }).catch(function (e) {
      $('loading').textContent = 'fenk could not start: ' + e;
    });
  }

  // Leaving the page (a closed tab, another app on a phone) keeps the settings as Q
  // does; the store begins at once, while the page can still run. A closing page may be
  // gone before the browser has stored them, so their bytes go to localStorage as well,
  // which keeps them at once: the next start puts them in the folder, and a store of the
  // configuration (this tab's or another's) takes them out again.
  var KEPT_SETTINGS = 'fenk-settings-being-kept', SETTINGS = 'GORVFENK.CFG';
  function keepSettings() {
    if (!running || !Module.fenkWeb.started || Module.fenkWeb.busy()) return;
    if (!Module._fenk_web_keep_settings()) return;
    try {
      var b = FS.readFile(Module.fenkWeb.folder + '/' + SETTINGS);
      localStorage.setItem(KEPT_SETTINGS, String.fromCharCode.apply(null, b));
    } catch (e) { /* no localStorage: the store alone keeps them */ }
    Module.fenkWeb.sync();
  }
  // The settings a page that closed kept, into the folder (before the program reads them).
  function settingsBeingKept(folder, store) {
    var kept = null;
    try { kept = localStorage.getItem(KEPT_SETTINGS); } catch (e) { return; }
    store.onStored(function (written) {
      if (written.indexOf(SETTINGS) >= 0) try { localStorage.removeItem(KEPT_SETTINGS); } catch (e) { /* gone */ }
    });
    if (kept === null) return;
    var b = new Uint8Array(kept.length);
    for (var i = 0; i < kept.length; i++) b[i] = kept.charCodeAt(i);
    FS.writeFile(folder + '/' + SETTINGS, b);
  }
  window.addEventListener('pagehide', keepSettings);
  // Back on the page, what other tabs stored meanwhile is read in at once.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') keepSettings();
    else if (running) Module.fenkWeb.refreshSoon();
  });

  // ---- offline: the site's service worker ----------------------------------------------
  // Registered once the page has loaded; a new build's worker waits until no page of
  // this build is open, so that every visit runs one build whole (fenk_sw.js).
  function offline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    var register = function () {
      navigator.serviceWorker.register('fenk_sw.js', {updateViaCache: 'none'}).catch(function (e) {
        console.warn('fenk: no offline copy: ' + e);
      });
    };
    if (document.readyState === 'complete') setTimeout(register, 500);
    else window.addEventListener('load', function () { setTimeout(register, 500); });
  }

  var module = {
    fenkOptions: options,
    noInitialRun: true,
    print: function (t) { console.log(t); },
    printErr: function (t) {
      console.warn(t);
      if (/^fenk: /.test(t)) showDetail(t);
    },
    onRuntimeInitialized: start,
    fenkFirstFrame: function () {
      $('loading').hidden = true;
    },
    fenkKeyTaken: function (taken) {
      if (detailAt >= 0 && taken - detailAt >= 2) {
        $('detail').textContent = '';
        detailAt = -1;
      }
    },
    fenkShowGraphics: function (graphics) {
      $('screen').hidden = !graphics;
      $('text').hidden = graphics;
      if (graphics) fit();
    },
    fenkWriteText: function (t) { $('text').textContent += t; },
    fenkEnded: function (status) {
      running = false;
      ended = true;
      document.body.classList.remove('running');
      $('screen').hidden = true;
      $('text').hidden = false;
      $('again').hidden = false;
      document.body.dataset.exitStatus = String(status);
      $('restart').focus();
    },
  };

  offline();
  window.addEventListener('DOMContentLoaded', function () {
    buildKeyBar();
    layout();
    $('screen').focus();
    $('restart').onclick = function () { location.reload(); };
    window.addEventListener('resize', fit);
    matchMedia('(orientation: portrait)').addEventListener('change', layout);
    if (window.ResizeObserver) new ResizeObserver(fit).observe($('stage'));
  });
  return module;
})();
