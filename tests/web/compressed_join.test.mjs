// The page's join of a compressed set, made by `tparts split -z`: the set's gzip stream is
// inflated as it is written, and the file offered byte for byte under the name the gzip
// header gives it, its checksum file still holding the set's bytes (the .gz stream); the
// empty file too. A set whose stream is damaged (a wrong CRC-32 or length in the trailer,
// split from a hand-made .gz the plain way) is refused with the set and the reason, and
// nothing is offered. "Keep it compressed (.gz)" gives the .gz itself. axe-core finds
// nothing in the inflated state.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { crc32, deflateRawSync, gunzipSync, gzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { noViolations } from './axe.mjs';
import { download, launch, openPage, scratch } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const tparts = process.env.TPARTS_EXE || path.join(root, 'build/release/cli/tparts');

let browser;
let dir;
before(async () => {
  browser = await launch();
  dir = scratch();
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// A log-like text that gzip shrinks well.
function logText(lines) {
  const words = ['alpha', 'beta', 'gamma', 'delta', 'error', 'ok', 'retry', 'line'];
  let state = 7;
  const out = [];
  for (let i = 0; i < lines; ++i) {
    const line = [];
    for (let w = 0; w < 10; ++w) {
      state = (state * 1103515245 + 12345) % 2147483648;
      line.push(words[state % words.length]);
    }
    out.push(`${i} ${line.join(' ')}`);
  }
  return Buffer.from(`${out.join('\n')}\n`);
}

// `name` holding `bytes` split by tparts with `args` in a fresh directory: the paths of the
// files it made, and the directory.
function splitWith(name, bytes, args) {
  const work = fs.mkdtempSync(path.join(dir, 'set-'));
  fs.writeFileSync(path.join(work, name), bytes);
  const split = spawnSync(tparts, ['split', ...args, name], {
    cwd: work,
    encoding: 'utf8',
  });
  assert.equal(split.status, 0, split.stderr);
  const made = fs
    .readdirSync(work)
    .filter((n) => n !== name)
    .map((n) => path.join(work, n));
  return { made, work };
}

async function joinInPage(page, paths, { keep = false } = {}) {
  if (keep) await page.check('#join-keep-gz');
  await page.setInputFiles('#join-files', paths);
  await page.click('#join-start');
  await page.waitForSelector('#join-status.ok, #join-status.error', {
    timeout: 60000,
  });
  return {
    ok: await page.evaluate(() => document.getElementById('join-status').classList.contains('ok')),
    status: await page.textContent('#join-status'),
  };
}

describe('the page joins a compressed set', () => {
  const sound = [
    {
      what: 'a text file',
      name: 'notes.txt',
      bytes: logText(6000),
      args: ['-z', '-s', '20000'],
    },
    {
      what: 'an empty file',
      name: 'empty.log',
      bytes: Buffer.alloc(0),
      args: ['--compress=always'],
    },
  ];
  for (const c of sound) {
    test(`${c.what}: inflated, under its own name, the checksum of the .gz matching`, async () => {
      const { made } = splitWith(c.name, c.bytes, c.args);
      assert.ok(
        made.some((p) => p.endsWith(`${c.name}_gz.sha256`)),
        made.join(' '),
      );
      const { page, errors } = await openPage(browser);
      const { ok, status } = await joinInPage(page, made);
      assert.ok(ok, status);
      assert.match(status, /matches/);
      assert.match(status, /compressed \(gzip\): it was inflated/);
      const joined = await download(page, () => page.click('#join-download'));
      assert.equal(joined.name, c.name);
      assert.ok(Buffer.from(joined.bytes).equals(c.bytes), 'the joined file');
      await noViolations(page, `inflated: ${c.what}`);
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }

  test('kept compressed: the .gz itself, as its checksum file gives it', async () => {
    const original = logText(3000);
    const { made } = splitWith('notes.txt', original, ['-z']);
    const sums = fs.readFileSync(
      made.find((p) => p.endsWith('.sha256')),
      'latin1',
    );
    const { page, errors } = await openPage(browser);
    const { ok, status } = await joinInPage(page, made, { keep: true });
    assert.ok(ok, status);
    assert.doesNotMatch(status, /inflated/);
    const joined = await download(page, () => page.click('#join-download'));
    assert.equal(joined.name, 'notes.txt.gz');
    const digest = createHash('sha256').update(joined.bytes).digest('hex');
    assert.ok(sums.startsWith(`${digest} `), sums);
    assert.ok(gunzipSync(joined.bytes).equals(original), 'the .gz restores the file');
    assert.deepEqual(errors, []);
    await page.context().close();
  });

  // A gzip member whose header names the file `name`.
  function gzipNamed(bytes, name) {
    const header = Buffer.from([0x1f, 0x8b, 8, 8, 0, 0, 0, 0, 0, 3]);
    const trailer = Buffer.alloc(8);
    trailer.writeUInt32LE(crc32(bytes), 0);
    trailer.writeUInt32LE(bytes.length, 4);
    return Buffer.concat([
      header,
      Buffer.from(`${name}\0`, 'latin1'),
      deflateRawSync(bytes),
      trailer,
    ]);
  }
  const headerNames = [
    { named: 'report.txt', offered: 'report.txt' },
    { named: '../up.txt', offered: 'x' },
    { named: 'sub/dir.txt', offered: 'x' },
    { named: 'a\\b.txt', offered: 'x' },
  ];
  for (const c of headerNames) {
    test(`a header naming ${c.named} gives ${c.offered}`, async () => {
      const original = logText(500);
      const { made } = splitWith('x.gz', gzipNamed(original, c.named), []);
      const { page, errors } = await openPage(browser);
      const { ok, status } = await joinInPage(page, made);
      assert.ok(ok, status);
      assert.equal(await page.textContent('#join-name'), c.offered);
      const joined = await download(page, () => page.click('#join-download'));
      // Chromium gives a download without an extension one of its own.
      assert.ok(joined.name === c.offered || joined.name === `${c.offered}.txt`, joined.name);
      assert.ok(Buffer.from(joined.bytes).equals(original), 'the joined file');
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }

  // A .gz whose trailer lies, split the plain way: its packed text is sound, its stream not.
  const trailer = (gz) => gz.length - 8;
  const damaged = [
    {
      what: 'a wrong CRC-32',
      change: (gz) => (gz[trailer(gz)] ^= 0x01),
      reason: 'the CRC-32 does not match the data',
    },
    {
      what: 'a wrong length',
      change: (gz) => (gz[trailer(gz) + 4] ^= 0x01),
      reason: 'the length does not match the data',
    },
  ];
  for (const c of damaged) {
    test(`a stream with ${c.what} is refused, and nothing is offered`, async () => {
      const gz = gzipSync(logText(2000));
      c.change(gz);
      const { made } = splitWith('x.gz', gz, []);
      const { page, errors } = await openPage(browser);
      const { ok, status } = await joinInPage(page, made);
      assert.ok(!ok, status);
      assert.ok(status.includes('x_gz'), status);
      assert.ok(status.includes(c.reason), status);
      assert.match(status, /nothing is offered/);
      assert.equal(await page.isHidden('#join-result'), true);
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }
});
