// The checksum file the page offers for a file whose name sha256sum escapes (a backslash, a
// line break): byte for byte what sha256sum writes, and read back by tparts as one line
// naming that very file.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { download, launch, openOptions, openPage, sampleBytes, scratch } from './support.mjs';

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

// The checksum file the page offers after splitting `bytes` chosen as a file named `name`.
async function pageChecksumFile(name, bytes) {
  const { context, page } = await openPage(browser);
  try {
    await page.setInputFiles('#split-file', {
      name,
      mimeType: 'application/octet-stream',
      buffer: Buffer.from(bytes),
    });
    await openOptions(page);
    await page.selectOption('#size-level', '0');
    await page.fill('#set-code', '0000');
    await page.setChecked('#checksum', true);
    await page.click('#split-start');
    await page.waitForSelector('#split-status.ok, #split-status.error', {
      timeout: 60000,
    });
    assert.match(await page.textContent('#split-status'), /^\d+ parts? of up to/);
    const offered = page.locator(
      '#part-list button[aria-label^="Download "][aria-label$=".sha256"]',
    );
    return (await download(page, () => offered.click())).bytes;
  } finally {
    await context.close();
  }
}

describe('the checksum line of a name sha256sum escapes', () => {
  const cases = [
    {
      what: 'a backslash',
      name: 'back\\slash.txt',
      said: "'back\\slash.txt', which holds a backslash",
    },
    {
      what: 'a line break',
      name: 'line\nbreak.txt',
      said: "'line\\x0Abreak.txt', which holds the control byte 0x0A",
    },
  ];
  for (const { what, name, said } of cases) {
    test(`a name with ${what}`, async () => {
      const bytes = sampleBytes(30000, 21);
      const work = fs.mkdtempSync(path.join(dir, 'case-'));
      fs.writeFileSync(path.join(work, name), bytes);
      const sum = await pageChecksumFile(name, bytes);
      const expected = execFileSync('sha256sum', ['--', name], { cwd: work });
      assert.equal(Buffer.from(sum).toString('latin1'), expected.toString('latin1'));

      // tparts reads it as one line naming that file, and refuses the name by its own rule
      // (a name that can't be a bare file name here); the digest is the set's.
      fs.writeFileSync(path.join(work, 'set.bin'), bytes);
      execFileSync(tparts, ['split', '-q', '--no-checksum', '-s', '0', 'set.bin'], { cwd: work });
      fs.writeFileSync(path.join(work, 'set_bin.sha256'), sum);
      const verify = spawnSync(tparts, ['verify', 'set_bin00.txt'], {
        cwd: work,
        encoding: 'latin1',
      });
      assert.equal(verify.stderr, `tparts: set_bin.sha256: names the file ${said}\n`);
      assert.equal(verify.status, 1);
    });
  }
});
