// SPDX-License-Identifier: GPL-3.0-or-later
// What the page tests (page_test.mjs) work with: a static server for the site, the host
// fenk's headless shots and windowed runs, headless Chromium through puppeteer-core, the
// canvas read back as colour numbers, and the processor time of a process tree.
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const EGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- a static server for a site folder, on 127.0.0.1 --------------------------------
// `delays` holds a time in milliseconds per file name, to keep that response back.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
               '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png'};
export function serve(root) {
  const delays = {}, requests = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(path.resolve(root), name.endsWith('/') ? name + 'index.html' : name);
    requests.push(name);
    const answer = () => {
      if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-cache'});
      fs.createReadStream(file).pipe(res);
    };
    const delay = delays[path.basename(name)];
    if (delay) setTimeout(answer, delay);
    else answer();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.base = `http://127.0.0.1:${server.address().port}`;
    server.delays = delays;
    server.requests = requests;
    resolve(server);
  }));
}

// ---- the host's fenk ----------------------------------------------------------------
// An 8-bit palette PNG as fenk writes its shots: the colour numbers, row by row. Other
// PNGs (8-bit RGB or RGBA, as a browser writes them): the colour numbers of their pixels.
export function readShot(file) {
  const png = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  let at = 8, width = 0, height = 0, type = 3;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), chunk = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (chunk === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      type = data[9];
      if (data[8] !== 8 || ![2, 3, 6].includes(type) || data[12] !== 0) throw new Error('not an 8-bit PNG');
    } else if (chunk === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const bpp = type === 3 ? 1 : type === 2 ? 3 : 4, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat)), bytes = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? bytes[y * stride + x - bpp] : 0, b = y > 0 ? bytes[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? bytes[(y - 1) * stride + x - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      bytes[y * stride + x] = (row[x] + p) & 255;
    }
  }
  if (type === 3) return {width, height, pixels: bytes};
  const pixels = new Int8Array(width * height);
  for (let i = 0; i < pixels.length; i++)
    pixels[i] = EGA.indexOf((bytes[i * bpp] << 16) | (bytes[i * bpp + 1] << 8) | bytes[i * bpp + 2]);
  return {width, height, pixels};
}

// A folder holding the examples (or those of `only`), for the host's fenk to work in.
export function exampleFolder(site, only = null) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'fenk-web-host-')), dir = path.join(top, 'work');
  fs.mkdirSync(dir);
  for (const f of only || fs.readdirSync(path.join(site, 'examples')))
    fs.copyFileSync(path.join(site, 'examples', f), path.join(dir, f));
  return {top, dir, remove: () => fs.rmSync(top, {recursive: true, force: true})};
}

// Runs the host's fenk headless in `dir` with `script` as its keys (one character a
// byte); its result. With `fileLimit`, no file it writes may grow beyond that many bytes
// (a disk that is full for larger files: the write fails with EFBIG, error 61).
export function headlessRun(fenk, dir, script, args = [], env = {}, fileLimit = 0) {
  const keys = path.join(path.dirname(dir), 'keys');
  fs.writeFileSync(keys, script, 'latin1');
  const [program, words] = fileLimit ? ['prlimit', [`--fsize=${fileLimit}`, path.resolve(fenk), ...args]]
                                     : [path.resolve(fenk), args];
  return spawnSync(program, words, {cwd: dir, timeout: 30000, encoding: 'latin1',
    env: {...process.env, FENK_VIDEO: 'headless', FENK_SOUND: 'off', FENK_KEYS: keys, FENK_KEYS_TIMEOUT: '2', ...env}});
}

// The shot's colour numbers at the end of `script`, run headless in a folder of the
// examples; `sessions` are whole runs (ended with Q) before it in the same folder;
// `fileLimit` as headlessRun takes it, for the run of `script` (the shot is written by
// the same process, so the limit must leave room for it).
export function headlessShot(fenk, site, script, {args = [], only = null, sessions = [], fileLimit = 0} = {}) {
  const folder = exampleFolder(site, only);
  try {
    for (const s of sessions) headlessRun(fenk, folder.dir, s, args);
    // The shot stays outside the work folder, which the file list shows.
    const shotFile = path.join(folder.top, 'shot.png');
    headlessRun(fenk, folder.dir, script + `<shot ${shotFile}>`, args, {}, fileLimit);
    return readShot(shotFile);
  } finally {
    folder.remove();
  }
}

// ---- the browser ----------------------------------------------------------------------
function chromiumPath() {
  if (process.env.FENK_CHROMIUM) return process.env.FENK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  return '/usr/bin/chromium';
}
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fenk-web-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--window-size=1400,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          defaultViewport: {width: 1400, height: 900}});
  return {browser, profile};
}

export const idle = (page) => page.evaluate(() => Module.fenkWeb.idle());
// Waits until the program has drawn and waits for a key.
export async function started(page) {
  await page.waitForFunction(() => window.Module && Module.fenkWeb && Module.fenkWeb.frames > 0, {timeout: 20000});
  await idle(page);
}
// Opens the page in `context` and waits for the program's first wait for a key.
export async function openPage(context, base, query = '', before = null) {
  const page = await context.newPage();
  const errors = [], missing = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('response', (r) => { if (r.status() === 404) missing.push(r.url()); });
  page.errors = errors;
  page.missing = missing;
  if (before) await before(page);
  await page.goto(base + '/index.html' + query);
  await started(page);
  return page;
}

// Keys as the test names them: a name Puppeteer knows ("Enter", "Escape", "ArrowUp"),
// {type: 'TEXT'} for characters typed one after another, {key, code} for a key event of
// the page's own making (a character that Puppeteer's keyboard cannot type), or
// {pause: ms}.
export async function press(page, keys) {
  for (const k of keys) {
    if (typeof k === 'string') await page.keyboard.press(k);
    else if (k.type) await page.keyboard.type(k.type);
    else if (k.key) {
      await page.evaluate((key, code) => {
        document.getElementById('screen').dispatchEvent(new KeyboardEvent('keydown', {key, code, bubbles: true, cancelable: true}));
      }, k.key, k.code || '');
    } else if (k.pause) await sleep(k.pause);
  }
}

// The canvas as colour numbers; −1 where a pixel has no EGA colour.
export async function canvasColours(page) {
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
export function firstDifference(a, b, ignoreRows = []) {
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

// The stored bytes of a file of the page's work folder, or null.
export const folderFile = (page, name) => page.evaluate((n) => {
  const p = Module.fenkWeb.folder + '/' + n;
  return FS.analyzePath(p).exists ? Array.from(FS.readFile(p)) : null;
}, name);
export const folderNames = (page) => page.evaluate(() => Module.fenkWeb.names().sort());

// ---- processor time -------------------------------------------------------------------
// The processor time (user and system) that the process `pid` and all its descendants
// have used so far, in seconds.
function processTable() {
  const table = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(entry), {ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12])});
    } catch {
      // the process has gone meanwhile
    }
  }
  return table;
}
const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK'], {encoding: 'latin1'}).stdout.trim()) || 100;
// The processor ticks of each process in the trees of `pids`.
function treeTicks(pids) {
  const table = processTable(), wanted = new Set(pids);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, p] of table) if (!wanted.has(pid) && wanted.has(p.ppid)) { wanted.add(pid); grew = true; }
  }
  const out = new Map();
  for (const pid of wanted) if (table.has(pid)) out.set(pid, table.get(pid).ticks);
  return out;
}
// The share of a core that the trees of `pids` use over `ms`: what each process used
// meanwhile (a process that ends meanwhile takes what it used with it).
export async function coreShare(pids, ms) {
  const before = treeTicks(pids), start = Date.now();
  await sleep(ms);
  const after = treeTicks(pids), seconds = (Date.now() - start) / 1000;
  let ticks = 0;
  for (const [pid, t] of after) ticks += t - (before.get(pid) || 0);
  return ticks / ticksPerSecond / seconds;
}

// ---- the host's fenk in a window --------------------------------------------------------
// A private X server (Xvfb), or null where there is none.
export async function startXvfb() {
  const which = spawnSync('sh', ['-c', 'command -v Xvfb'], {encoding: 'latin1'});
  if (which.status !== 0) return null;
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x900x24', '-nolisten', 'tcp', '-noreset'],
                  {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  const display = await new Promise((resolve) => {
    let text = '';
    const timer = setTimeout(() => resolve(null), 10000);
    x.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) { clearTimeout(timer); resolve(':' + text.trim()); }
    });
    x.on('exit', () => { clearTimeout(timer); resolve(null); });
  });
  if (!display) { x.kill(); return null; }
  return {display, pid: x.pid, stop: () => x.kill()};
}
// Starts the host's fenk in a window on `display` in a folder of the examples, with
// `script` as its keys.
export function windowRun(fenk, site, display, script, env = {}) {
  const folder = exampleFolder(site);
  const keys = path.join(folder.top, 'keys');
  fs.writeFileSync(keys, script);
  const child = spawn(path.resolve(fenk), [], {cwd: folder.dir, stdio: 'ignore',
    env: {...process.env, DISPLAY: display, FENK_VIDEO: 'window', FENK_SOUND: 'off', FENK_KEYS: keys,
          FENK_KEYS_TIMEOUT: '30', SDL_AUDIODRIVER: 'dummy', ...env}});
  const ended = new Promise((resolve) => child.on('exit', resolve));
  return {pid: child.pid, ended, stop: () => { child.kill(); return ended.then(folder.remove); }};
}

// The gzipped size of a file, as a server that compresses sends it.
export const gzippedSize = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
