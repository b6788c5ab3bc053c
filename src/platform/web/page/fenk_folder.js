// SPDX-License-Identifier: GPL-3.0-or-later
// The work folder's toolbar buttons and panel: adding files (the picker, or dropped
// onto the page) in one store with its progress; the files listed as the program and
// the other tabs leave them, pairs together, each to download, rename or delete, with
// the browser's storage used and free; the examples restored; the folder emptied; and
// printer jobs shown as their pages, each full size and saved as a PNG picture, the job
// as a PDF document (fenk_pdf.js), through fenk-printview's decoder. Each change is one
// store under the folder's save lock (fenk_store.js), made in the folder only once the
// browser has stored it.
//
// Names follow the program's rules: a name is taken in code page 437 (the characters
// fenk can type), must fit 8.3 as the file dialogs take it, and finds a file whose name
// equals it with the letters a … z and A … Z taken as equal; a new name is stored with
// those letters upper-cased, as a save stores it.
'use strict';
(function () {
  var page = window.fenkPage;
  var $ = function (id) { return document.getElementById(id); };
  var EXAMPLES = ['SINE', 'RINGING', 'AMWAVE', 'STEP', 'LOGGING'];
  page.additions = 0;
  page.exampleNames = function () {
    var names = [];
    EXAMPLES.forEach(function (n) { names.push(n + '.DSC', n + '.WAV'); });
    return names;
  };

  function web() { return Module.fenkWeb; }
  function folderPath(name) { return web().folder + '/' + name; }
  // The listed names: the files of the folder itself but the hidden ones.
  function entries() {
    return web().names().filter(function (n) { return n.indexOf('/') < 0 && n.charAt(0) !== '.'; }).sort();
  }
  function folded(name) { return name.replace(/[a-z]/g, function (c) { return c.toUpperCase(); }); }
  // The entry that `name` finds, in the program's sense, among `names`.
  function clashOf(name, names) {
    var up = folded(name);
    return (names || entries()).find(function (n) { return folded(n) === up; });
  }
  // Why `name` cannot be a file of the folder, or '' when it can.
  function refusal(name) {
    var size = lengthBytesUTF8(name) + 1, at = Module._malloc(size);
    stringToUTF8(name, at, size);
    var why = Module._fenk_web_name_refusal(at);
    Module._free(at);
    if (why === 1) return name + ': a character that fenk cannot type (it types code page 437)';
    return why === 2 ? name + ': not a DOS name (at most 8 characters, a point and 3 more)' : '';
  }
  // The folder may be changed now: the program is not using it.
  var BUSY = 'fenk is using a file of the folder just now: try again when it waits for a key.';
  function free() {
    if (!web().busy()) return true;
    alert(BUSY);
    return false;
  }
  function progress(text, done, total) {
    var p = $('progress');
    p.hidden = text === null;
    if (text === null) return;
    p.querySelector('span').textContent = text;
    var bar = p.querySelector('progress');
    bar.max = total || 1;
    bar.value = done || 0;
  }
  // The change that `plan()` returns ({puts: [[name, bytes], …], gone: [name, …]}, or
  // null for none), asked for once the folder is locked and up to date: stored, with its
  // progress for `count` files, and then made in the folder. True when it was.
  function changed(count, plan) {
    var busy = false;
    progress(count > 1 ? 'Storing ' + count + ' files…' : null);
    return Module.fenkStore.change(function () {
      busy = web().busy();
      return busy ? null : plan();
    }, function (done, total) {
      if (total > 1) progress('Storing ' + done + ' of ' + total + ' files…', done, total);
    }).then(function (e) {
      progress(null);
      if (busy) alert(BUSY);
      else if (e) alert('The browser did not store the change (' + Module.fenkStore.reason(e) + '): the folder is as it was.');
      show();
      return !e && !busy;
    });
  }
  function bytesOf(name) { return FS.readFile(folderPath(name)); }
  function isFile(name) { return web().names().indexOf(name) >= 0; }

  // ---- adding files ---------------------------------------------------------------------
  // Every file in one store: names that do not fit are named in one message, files that
  // would replace others are asked about once.
  function addFiles(list) {
    var files = Array.from(list || []);
    if (!files.length || !free()) return Promise.resolve();
    var bad = [], clashes = [], taken = entries(), plan = [];
    files.forEach(function (file) {
      var why = refusal(file.name);
      if (why) { bad.push(why); return; }
      var clash = clashOf(file.name, taken);
      if (clash) clashes.push(clash);
      else taken.push(file.name);
      plan.push({file: file, name: clash || file.name, clash: !!clash});
    });
    if (bad.length) alert('Not added:\n' + bad.slice(0, 20).join('\n') + (bad.length > 20 ? '\n…' : ''));
    if (clashes.length && !confirm((clashes.length === 1 ? clashes[0] + ' is' : clashes.length + ' of the files are') +
                                   ' in the folder already. Replace ' + (clashes.length === 1 ? 'it' : 'them') + '?')) {
      plan = plan.filter(function (p) { return !p.clash; });
    }
    var chain = Promise.resolve(), done = 0;
    plan.forEach(function (p) {
      chain = chain.then(function () { return p.file.arrayBuffer(); }).then(function (buffer) {
        p.data = new Uint8Array(buffer);
        if (plan.length > 1) progress('Reading ' + ++done + ' of ' + plan.length + ' files…', done, plan.length);
      });
    });
    return chain.then(function () {
      if (plan.length) {
        return changed(plan.length, function () {
          return {puts: plan.map(function (p) { return [p.name, p.data]; }), gone: []};
        });
      }
    }).then(function () {
      progress(null);
      page.additions++;
    });
  }

  // ---- the list -------------------------------------------------------------------------
  function download(name, blob) {
    var url = URL.createObjectURL(blob || new Blob([FS.readFile(folderPath(name))], {type: 'application/octet-stream'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  }
  page.download = download;
  function sizeText(bytes) {
    return bytes < 10240 ? bytes + ' bytes' : bytes < 10485760 ? Math.round(bytes / 1024) + ' KB'
         : bytes < 10737418240 ? Math.round(bytes / 1048576) + ' MB' : Math.round(bytes / 1073741824) + ' GB';
  }
  function button(text, className, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.className = className;
    b.onclick = action;
    return b;
  }
  // The listed files in rows: a .DSC and a .WAV of one name together as a pair, every
  // other file on its own.
  function rows() {
    var names = entries(), out = [], used = new Set();
    names.forEach(function (n) {
      if (used.has(n)) return;
      var m = /^(.*)\.dsc$/i.exec(n);
      var wav = m && names.find(function (w) { return !used.has(w) && /\.wav$/i.test(w) && w.slice(0, -4) === m[1]; });
      if (wav) {
        used.add(n);
        used.add(wav);
        out.push({title: m[1], files: [n, wav], pair: true});
      } else {
        used.add(n);
        out.push({title: n, files: [n], pair: false});
      }
    });
    return out;
  }
  function show() {
    if ($('folder').hidden) return;
    var body = $('files').tBodies[0];
    body.textContent = '';
    rows().forEach(function (row) {
      var tr = body.insertRow();
      tr.className = row.pair ? 'pair' : 'single';
      var what = tr.insertCell();
      row.files.forEach(function (name) {
        var a = document.createElement('a');
        a.href = '#';
        a.textContent = name;
        a.title = 'Download ' + name + ' (' + sizeText(FS.stat(folderPath(name)).size) + ')';
        a.className = 'download';
        a.onclick = function (e) { e.preventDefault(); download(name); };
        what.appendChild(a);
      });
      if (row.pair) {
        var tag = document.createElement('span');
        tag.className = 'tag';
        tag.textContent = 'pair';
        what.appendChild(tag);
      }
      var actions = tr.insertCell();
      if (row.files.length === 1 && /\.PRN$/i.test(row.files[0])) {
        actions.appendChild(button('Show pages', 'show-job', function () { showJob(row.files[0]); }));
      }
      actions.appendChild(button('Rename…', 'rename', function () { rename(row); }));
      actions.appendChild(button('Delete…', 'delete', function () { remove(row); }));
    });
    var count = entries().length + ' files';
    $('folder-count').textContent = count;
    // The browser's storage for the page, as F's "Bytes free" counts it.
    Module.fenkStore.estimate(function (usage, quota) {
      if (quota >= 0) $('folder-count').textContent = count + ', ' + sizeText(usage) + ' used, ' +
                                                      sizeText(Math.max(0, quota - usage)) + ' free';
    });
  }
  page.showFolder = show;

  // ---- changing the folder --------------------------------------------------------------
  function remove(row) {
    if (!free()) return;
    if (!confirm('Delete ' + row.files.join(' and ') + ' from the work folder?')) return;
    changed(row.files.length, function () { return {puts: [], gone: row.files.filter(isFile)}; });
  }
  // A pair keeps its extensions and takes the new name part; a file takes the new name.
  function rename(row) {
    if (!free()) return;
    var answer = prompt(row.pair ? 'New name of the pair ' + row.title + ' (at most 8 characters):'
                                 : 'New name of ' + row.title + ':', row.title);
    if (answer === null) return;
    var base = folded(answer.trim());
    var targets = row.pair ? row.files.map(function (n) { return base + n.slice(-4); }) : [base];
    var others = entries().filter(function (n) { return row.files.indexOf(n) < 0; });
    for (var i = 0; i < targets.length; i++) {
      var why = refusal(targets[i]);
      if (why) { alert('Not renamed: ' + why); return; }
      var clash = clashOf(targets[i], others);
      if (clash) { alert('Not renamed: ' + clash + ' is in the folder already.'); return; }
    }
    changed(targets.length, function () {
      var moved = row.files.filter(function (n, k) { return n !== targets[k] && isFile(n); });
      return {puts: moved.map(function (n) { return [targets[row.files.indexOf(n)], bytesOf(n)]; }), gone: moved};
    });
  }
  function restoreExamples() {
    if (!free()) return;
    page.fetchExamples().then(function (files) {
      var there = files.filter(function (f) { return clashOf(f.name); });
      if (there.length && !confirm(there.length + ' of the ' + files.length + ' example files are in the folder already ' +
                                   '(' + there.map(function (f) { return clashOf(f.name); }).join(' ') + '). Replace them?')) {
        files = files.filter(function (f) { return !clashOf(f.name); });
      }
      return changed(files.length, function () {
        return {puts: files.map(function (f) { return [clashOf(f.name) || f.name, f.data]; }), gone: []};
      });
    }).catch(function (e) { alert('The examples could not be fetched: ' + e); });
  }
  function emptyFolder() {
    if (!free()) return;
    if (!confirm('Remove every file of the work folder from this browser?')) return;
    $('job').textContent = '';
    changed(entries().length, function () { return {puts: [], gone: entries()}; });
  }

  // ---- printer jobs ---------------------------------------------------------------------
  // The decoder's pages, each as a canvas of its dots (black ink on white paper) and as
  // the rows of bits a PDF image takes (1 for paper).
  function decodeJob(name) {
    var count = page.callWithTexts('fenk_web_decode_job', [folderPath(name)]);
    var pages = [];
    for (var i = 0; i < count; i++) {
      var w = Module._fenk_web_job_page_width(i), h = Module._fenk_web_job_page_height(i);
      var ink = Module._fenk_web_job_page_ink(i), dots = HEAPU8.subarray(ink, ink + w * h);
      var c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      var g = c.getContext('2d'), img = g.createImageData(w, h), px = new Uint32Array(img.data.buffer);
      var rowBytes = (w + 7) >> 3, bits = new Uint8Array(rowBytes * h).fill(0xFF);
      for (var y = 0, p = 0; y < h; y++) {
        for (var x = 0; x < w; x++, p++) {
          if (dots[p]) {
            px[p] = 0xFF000000;
            bits[y * rowBytes + (x >> 3)] &= ~(0x80 >> (x & 7));
          } else {
            px[p] = 0xFFFFFFFF;
          }
        }
      }
      g.putImageData(img, 0, 0);
      pages.push({canvas: c, width: w, height: h, bits: bits,
                  dpiX: Module._fenk_web_job_page_dpi_x(i), dpiY: Module._fenk_web_job_page_dpi_y(i)});
    }
    Module._fenk_web_job_release();
    return count < 0 ? null : pages;
  }
  function showJob(name) {
    var box = $('job');
    box.textContent = '';
    var pages = decodeJob(name);
    var title = document.createElement('h2');
    box.appendChild(title);
    if (!pages) {
      title.textContent = name + ' is no printer job: it holds none of the pages that fenk prints.';
      title.className = 'no-job';
      return;
    }
    title.textContent = name + ': ' + pages.length + (pages.length === 1 ? ' page' : ' pages');
    pages.forEach(function (pg, i) {
      var im = document.createElement('img');
      im.alt = name + ', page ' + (i + 1);
      im.title = 'Page ' + (i + 1) + ' full size';
      im.className = 'job-page';
      im.src = pg.canvas.toDataURL('image/png');
      im.onclick = function () { openPage(name, pages, i); };
      box.appendChild(im);
    });
  }
  page.showJob = showJob;
  function baseOf(name) { return name.replace(/\.[^.]*$/, ''); }
  // One page at its full size, its dots as the printer made them.
  function openPage(name, pages, i) {
    var pg = pages[i], view = $('jobview');
    $('jobview-title').textContent = name + ', page ' + (i + 1) + ' of ' + pages.length + ' (' + pg.width + ' × ' + pg.height + ' dots)';
    var sheet = view.querySelector('.sheet');
    sheet.textContent = '';
    pg.canvas.className = 'full-page';
    sheet.appendChild(pg.canvas);
    $('jobview-png').onclick = function () {
      pg.canvas.toBlob(function (blob) { download(baseOf(name) + '-' + (i + 1) + '.png', blob); }, 'image/png');
    };
    $('jobview-pdf').onclick = function () {
      window.fenkPdf.document(pages).then(function (blob) { download(baseOf(name) + '.pdf', blob); });
    };
    view.hidden = false;
    $('jobview-close').focus();
  }
  page.openJobPage = function (name, i) { var pages = decodeJob(name); if (pages) openPage(name, pages, i || 0); };

  // ---- the toolbar ----------------------------------------------------------------------
  function blurAfter(f) { return function (e) { f(e); if (e.currentTarget.blur) e.currentTarget.blur(); }; }
  window.addEventListener('DOMContentLoaded', function () {
    $('add').onclick = blurAfter(function () { $('picker').click(); });
    $('picker').onchange = function () { addFiles($('picker').files).then(function () { $('picker').value = ''; }); };
    $('list').onclick = blurAfter(function () {
      $('folder').hidden = !$('folder').hidden;
      $('list').setAttribute('aria-expanded', String(!$('folder').hidden));
      show();
      page.fit();
    });
    $('folder-close').onclick = function () { $('list').click(); $('screen').focus(); };
    $('empty').onclick = emptyFolder;
    $('restore').onclick = restoreExamples;
    $('jobview-close').onclick = function () { $('jobview').hidden = true; $('screen').focus(); };
    document.addEventListener('dragover', function (e) {
      if (!page.running()) return;
      e.preventDefault();
      document.body.classList.add('dropping');
    });
    document.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      document.body.classList.remove('dropping');
      if (page.running()) addFiles(e.dataTransfer.files);
    });
  });
  // The folder's buttons work once the folder is there; from then on the list follows
  // every store, the program's included.
  page.folderReady = function () {
    ['add', 'list'].forEach(function (id) { $(id).disabled = false; });
    Module.fenkStore.onStored(function () { show(); });
  };
  page.addFiles = addFiles;
})();
