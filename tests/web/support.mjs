// What the page tests share: the browser, the page, scratch files and the real textparts
// and tparts.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const { chromium } = require('playwright-core');
export const { unzipSync } = require('fflate');

export const pageFile =
  process.env.TEXTPARTS_PAGE || path.join(root, 'build/web/web/textparts.html');
export const pageUrl = pathToFileURL(pageFile).href;
const textparts = process.env.TEXTPARTS_EXE || path.join(root, 'build/release/textparts');
const tparts = process.env.TPARTS_EXE || path.join(root, 'build/release/cli/tparts');
export const screenshots = path.join(root, 'build/web-screenshots');

export function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    // Root in CI, where Chromium's own sandbox can't start.
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
}

// A page on a fresh context that may use the clipboard; every request it makes is kept.
// `init` runs in the page before its own script.
export async function openPage(browser, { width = 1280, height = 900, url = pageUrl, init } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, acceptDownloads: true });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']).catch(() => {});
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  return { context, page, requests, errors };
}

export function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'textparts-web-'));
}

// Random bytes from a fixed seed, with runs and text in between, so that every record kind
// and pair symbol turns up.
export function randomBytes(size, seed = 1) {
  return sampleBytes(size, seed, true);
}

export function sampleBytes(size, seed = 1, onlyRandom = false) {
  const bytes = new Uint8Array(size);
  let x = BigInt(seed) * 0x9e3779b97f4a7c15n;
  let i = 0;
  const next = () => {
    x = (x + 0x9e3779b97f4a7c15n) & 0xffffffffffffffffn;
    let z = x;
    z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & 0xffffffffffffffffn;
    z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & 0xffffffffffffffffn;
    return Number((z ^ (z >> 31n)) & 0xffffffffn);
  };
  while (i < size) {
    const r = next();
    const length = Math.min(size - i, 1 + (r % 3000));
    const kind = onlyRandom ? 3 : (r >>> 12) % 4;
    if (kind === 0) bytes.fill(r >>> 24, i, i + length);
    else if (kind === 1) for (let k = 0; k < length; k++) bytes[i + k] = 0x61 + ((r + k) % 26);
    else for (let k = 0; k < length; k++) bytes[i + k] = next() & 0xff;
    i += length;
  }
  return bytes;
}

// The parts in `dir`/out by name, and `dir` removed. Names are taken as bytes: a set name cut
// inside a character is no UTF-8, and reads as U+FFFD.
function takeParts(dir) {
  const out = Buffer.from(`${path.join(dir, 'out')}/`);
  const parts = new Map();
  for (const name of fs.readdirSync(out, { encoding: 'buffer' }).sort(Buffer.compare)) {
    parts.set(name.toString(), new Uint8Array(fs.readFileSync(Buffer.concat([out, name]))));
  }
  fs.rmSync(dir, { recursive: true });
  return parts;
}

// Splits `file` with the real textparts in a fresh directory; answers the parts by name.
export function textpartsSplit(file, level, code) {
  const dir = scratch();
  fs.mkdirSync(path.join(dir, 'out'));
  fs.copyFileSync(file, path.join(dir, path.basename(file)));
  // The set code's characters are its bytes (ISO 8859-1), as the page takes them; the name
  // is the file system's UTF-8.
  const ini = Buffer.concat([
    Buffer.from(`${level}\r\n100\r\n${code}\r\nout\r\n`, 'latin1'),
    Buffer.from(`${path.basename(file)}\r\n`, 'utf8'),
  ]);
  fs.writeFileSync(path.join(dir, 'file.ini'), ini);
  fs.writeFileSync(path.join(dir, '_123flag_'), '8');
  execFileSync(textparts, [], { cwd: dir });
  const flag = fs.readFileSync(path.join(dir, '_123flag_'), 'latin1');
  if (flag !== '0\r\n') throw new Error(`textparts answered status ${JSON.stringify(flag)}`);
  return takeParts(dir);
}

// Splits `file` with the real tparts at a size level; answers the parts by name (without
// the checksum file tparts writes by default). The set code goes in as its bytes, which an
// argument string can't carry, so the shell's printf makes them from octal escapes.
export function tpartsSplit(file, level, code) {
  const dir = scratch();
  fs.mkdirSync(path.join(dir, 'out'));
  const octal = [...Buffer.from(code, 'latin1')]
    .map((b) => `\\${b.toString(8).padStart(3, '0')}`)
    .join('');
  execFileSync(
    'sh',
    [
      '-c',
      'exec "$0" split -q --no-checksum -s "$1" -c "$(printf "$2")" -o out "$3"',
      tparts,
      String(level),
      octal,
      file,
    ],
    { cwd: dir },
  );
  // The parts alone: a checksum file beside them is the page's own choice.
  const parts = takeParts(dir);
  for (const name of parts.keys()) if (name.endsWith('.sha256')) parts.delete(name);
  return parts;
}

// What the real tparts answers for `file` at `size` (a level, a number of characters or
// auto), limit 100: the parts it makes and the first one's length, or the parts it would
// need at the size it tried and the smallest size (and level) that fits.
export function tpartsFit(file, size) {
  const dir = scratch();
  try {
    const run = spawnSync(
      tparts,
      ['split', '-q', '--no-checksum', '-s', String(size), '-o', dir, file],
      {
        encoding: 'latin1',
      },
    );
    if (run.status === 0) {
      const names = fs.readdirSync(dir).sort();
      return {
        fits: true,
        parts: names.length,
        partSize: fs.statSync(path.join(dir, names[0])).size,
      };
    }
    const said =
      /would need (\d+) parts of (\d+) characters, more than the limit of 100; the smallest size that fits is (\d+) \(--size \d+\)(?:, the smallest level (\d+))?\n$/.exec(
        run.stderr,
      );
    if (!said) throw new Error(`tparts answered ${run.status}: ${run.stderr}`);
    const [needed, tried, smallest] = said.slice(1, 4).map(Number);
    return {
      fits: false,
      needed,
      tried,
      smallest,
      smallestLevel: said[4] === undefined ? -1 : Number(said[4]),
    };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export function latin1(bytes) {
  return Buffer.from(bytes).toString('latin1');
}

// Files made inside the page and dropped on `selector`, as a person drags them there.
export async function dropFiles(page, selector, files) {
  const transfer = await page.evaluateHandle(
    (list) => {
      const dt = new DataTransfer();
      for (const { name, base64 } of list) {
        const raw = atob(base64);
        const bytes = new Uint8Array(raw.length);
        for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
        dt.items.add(new File([bytes], name));
      }
      return dt;
    },
    files.map(([name, bytes]) => ({ name, base64: Buffer.from(bytes).toString('base64') })),
  );
  await page.dispatchEvent(selector, 'drop', { dataTransfer: transfer });
}

export async function download(page, click) {
  const [event] = await Promise.all([page.waitForEvent('download'), click()]);
  const file = await event.path();
  return { name: event.suggestedFilename(), bytes: new Uint8Array(fs.readFileSync(file)) };
}

export async function shot(page, name) {
  fs.mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: path.join(screenshots, `${name}.png`), fullPage: true });
}

// The split's options sit under one disclosure; opened as a person opens it.
export async function openOptions(page) {
  if (!(await page.evaluate(() => document.getElementById('options').open)))
    await page.click('#options > summary');
}
