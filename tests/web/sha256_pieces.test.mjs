// The page's SHA-256 over files larger than the pieces it hashes them in: the split's
// checksum file and the join's verdict against node's crypto, for sizes on and beside the
// hash's 4 MiB batches and past the four batches it lets be on their way at once, so that
// the module waits for the hash and the last batch is a short one or none.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  download,
  launch,
  openOptions,
  openPage,
  randomBytes,
  sampleBytes,
  scratch,
  unzipSync,
} from './support.mjs';

const kBatch = 4 << 20;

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

async function finished(page, section) {
  await page.waitForSelector(`#${section}-status.ok, #${section}-status.error`, {
    timeout: 120000,
  });
  return page.textContent(`#${section}-status`);
}

// The set and its checksum file, as the page's Download all gives them.
async function splitWithChecksum(page, file) {
  await page.setInputFiles('#split-file', file);
  await openOptions(page);
  await page.check('#size-auto');
  await page.setChecked('#checksum', true);
  await page.click('#split-start');
  assert.match(await finished(page, 'split'), /^\d+ parts? of up to/);
  return unzipSync((await download(page, () => page.click('#download-all'))).bytes);
}

async function join(page, files) {
  await page.setInputFiles('#join-files', files);
  await page.click('#join-start');
  return finished(page, 'join');
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe("the page's SHA-256 across its pieces", () => {
  const cases = [
    { what: 'two batches exactly', size: 2 * kBatch },
    { what: 'one byte past two batches', size: 2 * kBatch + 1 },
    { what: 'six batches and a short one, the module held back', size: 6 * kBatch + 12345 },
    // Runs give shorter text than the fit check's pass assumed: the split passes again,
    // with a hash of its own.
    { what: 'bytes with runs, one byte past two batches', size: 2 * kBatch + 1, make: sampleBytes },
  ];
  for (const c of cases) {
    test(`${c.what} (${c.size} bytes): split and join agree with node's crypto`, async () => {
      const bytes = (c.make ?? randomBytes)(c.size, c.size % 97);
      const file = path.join(dir, 'data.bin');
      fs.writeFileSync(file, bytes);
      const { context, page } = await openPage(browser);
      try {
        const zip = await splitWithChecksum(page, file);
        assert.equal(
          Buffer.from(zip['data_bin.sha256']).toString('latin1'),
          `${sha256(bytes)}  data.bin\n`,
        );

        // The join hashes the file it rebuilds as the module writes it, in other pieces.
        const parts = Object.entries(zip).map(([name, part]) => {
          fs.writeFileSync(path.join(dir, name), part);
          return path.join(dir, name);
        });
        assert.match(
          await join(page, parts),
          /joined into data\.bin\. It matches data_bin\.sha256\./,
        );

        // A checksum of the file without its last byte, or with it changed, is not this file's.
        const sums = path.join(dir, 'data_bin.sha256');
        const changed = Uint8Array.from(bytes);
        changed[changed.length - 1] ^= 1;
        for (const other of [bytes.subarray(0, bytes.length - 1), changed]) {
          fs.writeFileSync(sums, `${sha256(other)}  data.bin\n`);
          await page.click('#join-clear');
          assert.match(
            await join(page, parts),
            /^The rebuilt file does NOT match data_bin\.sha256/,
          );
        }
      } finally {
        await context.close();
      }
    });
  }
});
