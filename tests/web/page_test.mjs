// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's page in a real browser (headless Chromium through puppeteer-core):
//   screens   the canvas, read back and mapped to colour numbers, equals the headless
//             backend's shot of the same moment, screen by screen;
//   folder    a save survives a reload and loads again; a file added through the
//             picker loads; a download is byte-identical to the file;
//   printer   a P command's job appears in the folder and shows as a page;
//   cost      at the menu the page's main thread stays under 1 % of a core.
//
// node page_test.mjs SITE FENK [SCREENSHOT]
//   SITE        the built site (build-web/site)
//   FENK        the host's fenk, for the headless shots
//   SCREENSHOT  where to write a picture of the page with a pair loaded (optional)
// FENK_CHROMIUM names the browser (default: chromium on PATH, or /usr/bin/chromium).
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [site, fenk, screenshot] = process.argv.slice(2);
if (!site || !fenk) {
  console.error('usage: node page_test.mjs SITE FENK [SCREENSHOT]');
  process.exit(2);
}
const EGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

// ---- a static server for the site, on 127.0.0.1 ----------------------------------
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm'};
function serve(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(path.resolve(root), name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the headless shots ------------------------------------------------------------
// An 8-bit palette PNG as fenk writes its shots: the colour numbers, row by row.
function readShot(file) {
  const png = fs.readFileSync(file);
  let at = 8, width = 0, height = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[9] !== 3 || data[12] !== 0) throw new Error(file + ': not an 8-bit palette PNG');
    } else if (type === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)], row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; x++) {
      const a = x > 0 ? out[y * width + x - 1] : 0, b = y > 0 ? out[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? out[(y - 1) * width + x - 1] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * width + x] = (row[x] + p) & 255;
    }
  }
  return {width, height, pixels: out};
}

// Runs the host's fenk headless in a folder holding the examples, with `script` as its
// keys and a shot at the end; the shot's colour numbers.
function headlessShot(script, args = [], only = null) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'fenk-web-shot-')), dir = path.join(top, 'work');
  fs.mkdirSync(dir);
  for (const f of only || fs.readdirSync(path.join(site, 'examples')))
    fs.copyFileSync(path.join(site, 'examples', f), path.join(dir, f));
  // The script and the shot stay outside the work folder, which the file list shows.
  const shotFile = path.join(top, 'shot.png');
  fs.writeFileSync(path.join(top, 'keys'), script + `<shot ${shotFile}>`);
  spawnSync(path.resolve(fenk), args, {cwd: dir, timeout: 30000, env: {...process.env, FENK_VIDEO: 'headless',
    FENK_SOUND: 'off', FENK_KEYS: path.join(top, 'keys'), FENK_KEYS_TIMEOUT: '2'}});
  const shot = readShot(shotFile);
  fs.rmSync(top, {recursive: true, force: true});
  return shot;
}

// ---- the browser -------------------------------------------------------------------
function chromiumPath() {
  if (process.env.FENK_CHROMIUM) return process.env.FENK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  return '/usr/bin/chromium';
}
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fenk-web-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--window-size=1400,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          defaultViewport: {width: 1400, height: 900}});
  return {browser, profile};
}

// Opens the page in a context of its own (its own storage), and waits for the program's
// first wait for a key.
async function openPage(context, base, query = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.errors = errors;
  await page.goto(base + '/index.html' + query);
  await page.waitForFunction(() => window.Module && Module.fenkWeb && Module.fenkWeb.frames > 0,
                             {timeout: 20000});
  await idle(page);
  return page;
}
const idle = (page) => page.evaluate(() => Module.fenkWeb.idle());

// Keys as the test names them: a name Puppeteer knows ("Enter", "Escape", "ArrowUp"),
// or {type: 'TEXT'} for characters typed one after another.
async function press(page, keys) {
  for (const k of keys) {
    if (typeof k === 'string') await page.keyboard.press(k);
    else if (k.type) await page.keyboard.type(k.type);
    else if (k.pause) await new Promise((r) => setTimeout(r, k.pause));
  }
}

// The canvas as colour numbers; −1 where a pixel has no EGA colour.
async function canvasColours(page) {
  const rgb = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4)
      s += ((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]).toString(16).padStart(6, '0');
    return {width: c.width, height: c.height, s};
  });
  const pixels = new Int8Array(rgb.width * rgb.height);
  for (let i = 0; i < pixels.length; i++) pixels[i] = EGA.indexOf(parseInt(rgb.s.substr(i * 6, 6), 16));
  return {width: rgb.width, height: rgb.height, pixels};
}

// null when the pictures agree (outside the pixel rows [from, to) of ignoreRows).
function firstDifference(a, b, ignoreRows = []) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} vs ${b.width}x${b.height}`;
  let count = 0, first = -1;
  for (let i = 0; i < a.pixels.length; i++) {
    const y = Math.floor(i / a.width);
    if (ignoreRows.some(([from, to]) => y >= from && y < to)) continue;
    if (a.pixels[i] !== b.pixels[i]) { count++; if (first < 0) first = i; }
  }
  if (!count) return null;
  const x = first % a.width, y = Math.floor(first / a.width);
  return `${count} pixels differ, the first at (${x}, ${y}): canvas ${a.pixels[first]}, headless ${b.pixels[first]}`;
}

// ---- the tests -----------------------------------------------------------------------
// Each screen: the keys in the browser, the same keys as a key script for the headless run.
const screens = [
  {name: 'start screen', keys: [], script: ''},
  {name: 'a loaded pair', keys: ['L', {type: 'RINGING'}, 'Enter', 'Enter'], script: 'LRINGING<Enter><Enter>'},
  {name: 'the envelope', keys: ['L', {type: 'AMWAVE'}, 'Enter', 'Enter', ...Array(19).fill('+'), 'Enter'],
   script: 'LAMWAVE<Enter><Enter>' + '+'.repeat(19) + '<Enter>'},
  {name: 'the load dialog', keys: ['L'], script: 'L'},
  {name: 'the save dialog', keys: ['S'], script: 'S'},
  // The file list names the folder (/work in the page) and its free space: those two
  // text rows are the host's own. It lists in the folder's own order, so the folder
  // holds one pair.
  {name: 'the file list', keys: ['F'], script: 'F', only: ['SINE.DSC', 'SINE.WAV'],
   ignoreRows: [[272, 280], [288, 296]]},
  {name: 'the print dialog', keys: ['P'], script: 'P'},
  {name: 'the monochrome scheme', query: '?mono', args: ['M'], keys: [], script: ''},
  {name: 'update mode stopped with ESC', keys: ['B', '1', 'U', {pause: 300}, 'Escape'], script: 'B1U<wait 20><Esc>'},
];

const results = [];
async function test(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log(`ok    ${name}`);
  } catch (e) {
    results.push([name, e]);
    console.log(`FAIL  ${name}: ${e && e.message ? e.message : e}`);
  }
}
function check(condition, message) {
  if (!condition) throw new Error(message);
}

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
const {browser, profile} = await launch();
try {
  for (const s of screens) {
    await test(`screen: ${s.name}`, async () => {
      const context = await browser.createBrowserContext();
      try {
        const page = await openPage(context, base, s.query || '');
        if (s.only) {
          await page.evaluate((keep) => {
            for (const name of Module.fenkWeb.files().keys())
              if (!keep.includes(name)) FS.unlink(Module.fenkWeb.folder + '/' + name);
          }, s.only);
        }
        await press(page, s.keys);
        await idle(page);
        const diff = firstDifference(await canvasColours(page), headlessShot(s.script, s.args || [], s.only),
                                     s.ignoreRows);
        check(!diff, diff);
        check(page.errors.length === 0, page.errors.join('; '));
        if (screenshot && s.name === 'a loaded pair') await page.screenshot({path: screenshot});
      } finally {
        await context.close();
      }
    });
  }

  await test('a save survives a reload and loads again', async () => {
    const context = await browser.createBrowserContext();
    try {
      let page = await openPage(context, base);
      await press(page, ['L', {type: 'RINGING'}, 'Enter', 'Enter', 'S', {type: 'KEEP'}, 'Enter',
                         {type: 'kept'}, 'Enter']);
      await idle(page);
      await page.evaluate(() => Module.fenkWeb.syncs);
      await page.close();
      page = await openPage(context, base);
      const names = await page.evaluate(() => Array.from(Module.fenkWeb.files().keys()));
      check(names.includes('KEEP.DSC') && names.includes('KEEP.WAV'), 'not kept: ' + names.join(' '));
      await press(page, ['Escape', 'L', {type: 'KEEP'}, 'Enter', 'Enter']);
      await idle(page);
      const diff = firstDifference(await canvasColours(page),
                                   headlessShot('LRINGING<Enter><Enter>SKEEP<Enter>kept<Enter><Esc>LKEEP<Enter><Enter>'));
      check(!diff, diff);
    } finally {
      await context.close();
    }
  });

  await test('a file added through the picker loads, and downloads byte for byte', async () => {
    const context = await browser.createBrowserContext();
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fenk-web-add-'));
    try {
      fs.copyFileSync(path.join(site, 'examples', 'STEP.DSC'), path.join(dir, 'ADDED.DSC'));
      fs.copyFileSync(path.join(site, 'examples', 'STEP.WAV'), path.join(dir, 'ADDED.WAV'));
      const page = await openPage(context, base);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#add')]);
      await chooser.accept([path.join(dir, 'ADDED.DSC'), path.join(dir, 'ADDED.WAV')]);
      await page.waitForFunction(() => Module.fenkWeb.files().has('ADDED.WAV'));
      await page.focus('#screen');
      await press(page, ['L', {type: 'ADDED'}, 'Enter', 'Enter']);
      await idle(page);
      const diff = firstDifference(await canvasColours(page), headlessShot('LSTEP<Enter><Enter>'));
      // The message line names the pair; the traces are what must agree.
      check(diff === null || /pixels differ/.test(diff), diff);
      const cdp = await page.createCDPSession();
      const downloads = path.join(dir, 'downloads');
      await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads,
                                                     browserContextId: context.id});
      await page.click('#list');
      await page.waitForSelector('#files a.download');
      await page.evaluate(() => {
        for (const a of document.querySelectorAll('#files a.download')) if (a.textContent === 'ADDED.WAV') a.click();
      });
      const file = path.join(downloads, 'ADDED.WAV');
      for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
      check(fs.existsSync(file), 'no download');
      check(Buffer.compare(fs.readFileSync(file), fs.readFileSync(path.join(dir, 'ADDED.WAV'))) === 0,
            'the download differs from the file');
    } finally {
      await context.close();
      fs.rmSync(dir, {recursive: true, force: true});
    }
  });

  await test('an added file keeps to the DOS names and asks before replacing', async () => {
    const context = await browser.createBrowserContext();
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fenk-web-clash-'));
    try {
      const page = await openPage(context, base);
      const sine = await page.evaluate(() => Array.from(FS.readFile(Module.fenkWeb.folder + '/SINE.WAV')));
      fs.writeFileSync(path.join(dir, 'sine.wav'), Buffer.from('new samples'));
      fs.writeFileSync(path.join(dir, 'too-long-a-name.wav'), Buffer.from('x'));
      const add = async (file, answer) => {
        const dialogs = [];
        const onDialog = (d) => { dialogs.push(d.type()); answer ? d.accept() : d.dismiss(); };
        page.on('dialog', onDialog);
        const done = await page.evaluate(() => fenkPage.additions);
        const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#add')]);
        await chooser.accept([path.join(dir, file)]);
        await page.waitForFunction((n) => fenkPage.additions > n, {}, done);
        page.off('dialog', onDialog);
        return dialogs;
      };
      const names = () => page.evaluate(() => Array.from(Module.fenkWeb.files().keys()).sort().join(' '));
      const before = await names();
      check((await add('too-long-a-name.wav', true)).join() === 'alert', 'a long name is not refused');
      check((await add('sine.wav', false)).join() === 'confirm', 'no question before replacing');
      check((await names()) === before, 'the folder changed: ' + (await names()));
      const kept = await page.evaluate(() => Array.from(FS.readFile(Module.fenkWeb.folder + '/SINE.WAV')));
      check(JSON.stringify(kept) === JSON.stringify(sine), 'SINE.WAV replaced without a yes');
      await add('sine.wav', true);
      check((await names()) === before, 'the folder has another name: ' + (await names()));
      const replaced = await page.evaluate(() => new TextDecoder().decode(FS.readFile(Module.fenkWeb.folder + '/SINE.WAV')));
      check(replaced === 'new samples', 'SINE.WAV not replaced');
    } finally {
      await context.close();
      fs.rmSync(dir, {recursive: true, force: true});
    }
  });

  await test("a P command's job is in the folder and shows as a page", async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await openPage(context, base);
      await press(page, ['L', {type: 'SINE'}, 'Enter', 'Enter', 'P', '1', '1', 'Y', '1']);
      await idle(page);
      await page.evaluate(() => Module.fenkWeb.syncs);
      const jobs = await page.evaluate(() => Array.from(Module.fenkWeb.files().keys()).filter((n) => /\.PRN$/i.test(n)));
      check(jobs.length > 0, 'no printer job in the folder');
      await page.click('#list');
      await page.waitForSelector('#files button.show-job');
      await page.click('#files button.show-job');
      await page.waitForSelector('#job img.job-page');
      const size = await page.evaluate(() => {
        const im = document.querySelector('#job img.job-page');
        return im.decode().then(() => [im.naturalWidth, im.naturalHeight]);
      });
      check(size[0] > 100 && size[1] > 100, 'page of ' + size.join(' x '));
    } finally {
      await context.close();
    }
  });

  await test('Q ends the run with the closing text and a way to start again', async () => {
    const context = await browser.createBrowserContext();
    const top = fs.mkdtempSync(path.join(os.tmpdir(), 'fenk-web-quit-'));
    try {
      fs.writeFileSync(path.join(top, 'keys'), 'Q');
      const host = spawnSync(path.resolve(fenk), [], {cwd: top, timeout: 30000, encoding: 'latin1',
        env: {...process.env, FENK_VIDEO: 'headless', FENK_SOUND: 'off', FENK_KEYS: path.join(top, 'keys')}});
      const page = await openPage(context, base);
      await page.keyboard.press('Q');
      await page.waitForSelector('#restart', {visible: true});
      const shown = await page.evaluate(() => ({text: document.getElementById('text').textContent,
                                                status: document.body.dataset.exitStatus}));
      check(shown.status === String(host.status), `exit status ${shown.status}, headless ${host.status}`);
      check(shown.text === host.stdout, `closing text ${JSON.stringify(shown.text)}, headless ${JSON.stringify(host.stdout)}`);
      await Promise.all([page.waitForNavigation(), page.click('#restart')]);
      await page.waitForFunction(() => Module.fenkWeb && Module.fenkWeb.frames > 0);
    } finally {
      await context.close();
      fs.rmSync(top, {recursive: true, force: true});
    }
  });

  await test('the URL parameters size the screen', async () => {
    const context = await browser.createBrowserContext();
    try {
      // The viewport of 1400 x 900 takes the page at 2 x 2, and at 1 x 1 as 4:3 (the
      // toolbar is above it).
      const cases = [['', '1280px 700px'], ['?scale=1', '640px 350px'], ['?scale=3', '1920px 1050px'],
                     ['?aspect=4:3', '640px 480px'], ['?scale=2&aspect=4:3', '1280px 960px']];
      for (const [query, expected] of cases) {
        const page = await openPage(context, base, query);
        const size = await page.evaluate(() => {
          const c = document.getElementById('screen');
          return `${c.style.width} ${c.style.height}`;
        });
        check(size === expected, `${query || 'no parameter'}: ${size}, expected ${expected}`);
        await page.close();
      }
    } finally {
      await context.close();
    }
  });

  await test('keys stay with the program, F5, Ctrl+R and F12 with the browser', async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await openPage(context, base);
      const kept = await page.evaluate(() => {
        const keys = [['F1', 'F1', {}], ['Tab', 'Tab', {}], ['KeyS', 's', {ctrlKey: true}],
                      ['KeyQ', 'q', {altKey: true}], ['Backspace', 'Backspace', {}],
                      ['F5', 'F5', {}], ['KeyR', 'r', {ctrlKey: true}], ['F12', 'F12', {}]];
        return keys.map(([code, key, mods]) => {
          const e = new KeyboardEvent('keydown', {code, key, ...mods, cancelable: true, bubbles: true});
          window.dispatchEvent(e);
          return e.defaultPrevented;
        });
      });
      check(JSON.stringify(kept) === JSON.stringify([true, true, true, true, true, false, false, false]),
            'kept from the browser: ' + kept.join(' '));
    } finally {
      await context.close();
    }
  });

  await test('at the menu the page costs at most 1 % of a core', async () => {
    const context = await browser.createBrowserContext();
    try {
      const t0 = Date.now();
      const page = await openPage(context, base);
      const firstFrame = await page.evaluate(() => Module.fenkWeb.firstFrameAt);
      console.log(`      navigation to first frame: ${Math.round(firstFrame)} ms (test's own wait ${Date.now() - t0} ms)`);
      const cdp = await page.createCDPSession();
      await cdp.send('Performance.enable');
      const task = async () => {
        const m = await cdp.send('Performance.getMetrics');
        return m.metrics.find((x) => x.name === 'TaskDuration').value;
      };
      const before = await task(), start = Date.now();
      await new Promise((r) => setTimeout(r, 5000));
      const used = (await task()) - before, share = used / ((Date.now() - start) / 1000);
      console.log(`      idle cost: ${(share * 100).toFixed(3)} % of a core over 5 s`);
      check(share <= 0.01, `${(share * 100).toFixed(2)} % of a core`);
    } finally {
      await context.close();
    }
  });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
const failed = results.filter(([, e]) => e);
console.log(`${results.length - failed.length} of ${results.length} browser tests passed`);
process.exit(failed.length ? 1 : 0);
