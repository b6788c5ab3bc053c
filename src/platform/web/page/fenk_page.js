// SPDX-License-Identifier: GPL-3.0-or-later
// fenk's page: reads the URL parameters, sizes the canvas, turns key events into the
// program's key queue, shows the text screen after Q, and runs the toolbar of the work
// folder (adding files, listing and downloading them, printer jobs as pages, emptying).
// The backend's own half is fenk_pre.js, inside fenk.js.
'use strict';
var Module = (function () {
  var params = new URLSearchParams(location.search);
  var options = {
    mono: params.has('mono') && params.get('mono') !== '0' && params.get('mono') !== 'off',
    sound: params.get('sound') !== 'off',
    aspect: params.get('aspect') === '4:3' ? 4 / 3 : 0,
    scale: Math.max(0, parseInt(params.get('scale') || '0', 10) || 0),
  };
  var EXAMPLES = ['SINE', 'RINGING', 'AMWAVE', 'STEP', 'LOGGING'];
  var FONTS = ['cp865-8x8.psf.gz', 'cp850-8x8.psf.gz'];
  var $ = function (id) { return document.getElementById(id); };
  var running = false;

  // ---- the screen at an integer scale (or the one asked), 4:3 as an option ----------
  function fit() {
    var canvas = $('screen');
    var availW = window.innerWidth - 16, availH = window.innerHeight - 44;
    if (document.fullscreenElement) { availW = screen.width; availH = screen.height; }
    var h = options.aspect ? 480 : 350;
    var s = options.scale || Math.max(1, Math.floor(Math.min(availW / 640, availH / h)));
    canvas.style.width = 640 * s + 'px';
    canvas.style.height = h * s + 'px';
  }
  window.addEventListener('resize', fit);

  // ---- keys: all of them to the program, but the browser's own reload and tools ------
  function browsersOwn(e) {
    if (e.key === 'F5' || e.key === 'F12') return true;
    if ((e.ctrlKey || e.metaKey) && (e.code === 'KeyR' || e.key === 'r' || e.key === 'R')) return true;
    return false;
  }
  window.addEventListener('keydown', function (e) {
    if (!running || browsersOwn(e)) return;
    if (e.target && e.target.closest && e.target.closest('#folder, #toolbar')) return;
    var web = Module.fenkWeb;
    web.startSound();
    e.preventDefault();
    if (e.altKey && e.key === 'Enter') {
      if (document.fullscreenElement) document.exitFullscreen();
      else $('stage').requestFullscreen().catch(function () {});
      return;
    }
    var altGr = e.getModifierState && e.getModifierState('AltGraph');
    var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey && !altGr ? 2 : 0) | (e.altKey && !altGr ? 4 : 0);
    web.pushKey(e.code, e.key, mods);
  });

  // ---- the run -----------------------------------------------------------------------
  function fetchExamples() {
    var names = [];
    EXAMPLES.forEach(function (n) { names.push(n + '.DSC', n + '.WAV'); });
    return Promise.all(names.map(function (name) {
      return fetch('examples/' + name).then(function (r) {
        if (!r.ok) throw new Error(name + ': ' + r.status);
        return r.arrayBuffer();
      }).then(function (b) { return {name: name, data: new Uint8Array(b)}; });
    }));
  }
  // The console fonts the glyphs are read from, unpacked into the folder the program
  // reads them from.
  function loadFonts() {
    var folder = '/usr/share/consolefonts';
    FS.mkdirTree(folder);
    return Promise.all(FONTS.map(function (name) {
      return fetch('fonts/' + name).then(function (r) {
        if (!r.ok) throw new Error(name + ': ' + r.status);
        return new Response(r.body.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
      }).then(function (b) { FS.writeFile(folder + '/' + name, new Uint8Array(b)); });
    }));
  }
  function start() {
    var web = Module.fenkWeb;
    Promise.all([loadFonts(), web.loadFolder(fetchExamples)]).then(function () {
      FS.chdir(web.folder);
      web.watchFolder();
      running = true;
      $('screen').focus();
      Module.callMain(options.mono ? ['M'] : []);
    });
  }

  var module = {
    fenkOptions: options,
    noInitialRun: true,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    onRuntimeInitialized: start,
    fenkShowGraphics: function (graphics) {
      $('screen').hidden = !graphics;
      $('text').hidden = graphics;
      if (graphics) fit();
    },
    fenkWriteText: function (t) { $('text').textContent += t; },
    fenkEnded: function (status) {
      running = false;
      $('screen').hidden = true;
      $('text').hidden = false;
      $('again').hidden = false;
      document.body.dataset.exitStatus = String(status);
      $('restart').focus();
    },
  };

  // ---- the toolbar -------------------------------------------------------------------
  // Calls into the program while it waits: straight to the export (ccall would take the
  // pending wait for the call's own).
  function callWithText(name, text) {
    var size = lengthBytesUTF8(text) + 1, at = Module._malloc(size);
    stringToUTF8(text, at, size);
    try {
      return Module['_' + name](at);
    } finally {
      Module._free(at);
    }
  }
  function blurAfter(f) { return function (e) { f(e); if (e.currentTarget.blur) e.currentTarget.blur(); }; }
  function folderPath(name) { return Module.fenkWeb.folder + '/' + name; }
  function entries() {
    return Array.from(Module.fenkWeb.files().keys()).filter(function (n) {
      return n.indexOf('/') < 0 && n.charAt(0) !== '.';
    }).sort();
  }
  // An existing entry that the name finds in the program's sense: letters in either case equal.
  function clashOf(name) {
    var upper = name.toUpperCase();
    return entries().find(function (n) { return n.toUpperCase() === upper; });
  }
  function addFiles(list) {
    var files = Array.from(list || []);
    var chain = Promise.resolve(), added = 0;
    files.forEach(function (file) {
      chain = chain.then(function () { return file.arrayBuffer(); }).then(function (buffer) {
        var name = file.name;
        if (!callWithText('fenk_web_fits_dos_name', name)) {
          alert(name + ': not a DOS name (at most 8 characters, a point and 3 more); not added.');
          return;
        }
        var clash = clashOf(name);
        if (clash && !confirm(clash + ' is in the folder already. Replace it?')) return;
        FS.writeFile(folderPath(clash || name), new Uint8Array(buffer));
        added++;
      });
    });
    return chain.then(function () {
      if (added) return Module.fenkWeb.sync();
    }).then(function () {
      showFolder();
      window.fenkPage.additions++;
    });
  }
  function download(name) {
    var data = FS.readFile(folderPath(name));
    var url = URL.createObjectURL(new Blob([data], {type: 'application/octet-stream'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  }
  // The pages of a printer job, through the decoder of fenk-printview.
  function showJob(name) {
    var box = $('job');
    box.textContent = '';
    var count = callWithText('fenk_web_decode_job', folderPath(name));
    var title = document.createElement('h2');
    title.textContent = name + ': ' + count + (count === 1 ? ' page' : ' pages');
    box.appendChild(title);
    for (var i = 0; i < count; i++) {
      var w = Module._fenk_web_job_page_width(i);
      var h = Module._fenk_web_job_page_height(i);
      var ink = Module._fenk_web_job_page_ink(i);
      var c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      var g = c.getContext('2d'), img = g.createImageData(w, h), px = new Uint32Array(img.data.buffer);
      var dots = HEAPU8.subarray(ink, ink + w * h);
      for (var p = 0; p < w * h; p++) px[p] = dots[p] ? 0xFF000000 : 0xFFFFFFFF;
      g.putImageData(img, 0, 0);
      var im = document.createElement('img');
      im.alt = name + ', page ' + (i + 1);
      im.className = 'job-page';
      im.src = c.toDataURL('image/png');
      box.appendChild(im);
    }
    Module._fenk_web_job_release();
  }
  function showFolder() {
    var body = $('files').tBodies[0];
    body.textContent = '';
    entries().forEach(function (name) {
      var tr = body.insertRow(), size = FS.stat(folderPath(name)).size;
      var a = document.createElement('a');
      a.href = '#';
      a.textContent = name;
      a.title = 'Download ' + name;
      a.className = 'download';
      a.onclick = blurAfter(function (e) { e.preventDefault(); download(name); });
      tr.insertCell().appendChild(a);
      tr.insertCell().textContent = size + ' bytes';
      var cell = tr.insertCell();
      if (/\.PRN$/i.test(name)) {
        var b = document.createElement('button');
        b.textContent = 'Show pages';
        b.className = 'show-job';
        b.onclick = blurAfter(function () { showJob(name); });
        cell.appendChild(b);
      }
    });
  }
  function emptyFolder() {
    if (!confirm('Remove every file of the work folder from this browser?')) return;
    entries().forEach(function (name) { FS.unlink(folderPath(name)); });
    $('job').textContent = '';
    Module.fenkWeb.sync().then(showFolder);
  }

  window.addEventListener('DOMContentLoaded', function () {
    fit();
    $('add').onclick = blurAfter(function () { $('picker').click(); });
    $('picker').onchange = function () { addFiles($('picker').files).then(function () { $('picker').value = ''; }); };
    $('list').onclick = blurAfter(function () {
      $('folder').hidden = !$('folder').hidden;
      if (!$('folder').hidden) showFolder();
    });
    $('empty').onclick = blurAfter(emptyFolder);
    $('restart').onclick = function () { location.reload(); };
    document.addEventListener('dragover', function (e) { e.preventDefault(); document.body.classList.add('dropping'); });
    document.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      document.body.classList.remove('dropping');
      addFiles(e.dataTransfer.files);
    });
  });
  window.fenkPage = {additions: 0, options: options, addFiles: addFiles, showFolder: showFolder, showJob: showJob};
  return module;
})();
