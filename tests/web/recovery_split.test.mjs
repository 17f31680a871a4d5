// Recovery parts made by the page's split: every file byte for byte what
// `tparts split --recovery` makes of the same file with the same options, listed after the
// data parts, copied, downloaded one by one and in Download all; a Recovery parts field the
// split can't take is named with the field; axe-core finds nothing in either state.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { noViolations } from './axe.mjs';
import {
  download,
  latin1,
  launch,
  openOptions,
  openPage,
  sampleBytes,
  scratch,
  unzipSync,
} from './support.mjs';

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

// Every file tparts writes for `bytes` named `name`, by name, in the order the page lists
// them: the data parts, the recovery parts, the checksum file.
function tpartsFiles(name, bytes, size, recovery, code) {
  const work = fs.mkdtempSync(path.join(dir, 'tparts-'));
  fs.writeFileSync(path.join(work, name), bytes);
  execFileSync(tparts, ['split', '-q', '-s', size, '-c', code, '--recovery', recovery, name], {
    cwd: work,
  });
  const names = fs.readdirSync(work).filter((n) => n !== name);
  const rank = (n) => (n.endsWith('.sha256') ? 2 : /\.r\d\d\.txt$/.test(n) ? 1 : 0);
  names.sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
  return new Map(names.map((n) => [n, new Uint8Array(fs.readFileSync(path.join(work, n)))]));
}

async function splitInPage(page, name, bytes, size, recovery, code) {
  await page.setInputFiles('#split-file', {
    name,
    mimeType: 'application/octet-stream',
    buffer: Buffer.from(bytes),
  });
  await openOptions(page);
  if (size === 'auto') {
    await page.check('#size-auto');
  } else {
    await page.check('#size-chars-choice');
    await page.fill('#size-chars', size);
  }
  await page.fill('#set-code', code);
  await page.setChecked('#recovery', true);
  await page.fill('#recovery-parts', recovery);
  await page.click('#split-start');
  await page.waitForSelector('#split-status.ok, #split-status.error', {
    timeout: 60000,
  });
}

const listed = (page) => page.$$eval('#part-list .name', (els) => els.map((e) => e.textContent));

describe('recovery parts made by the page', () => {
  const cases = [
    {
      what: 'a number of them',
      size: '20000',
      recovery: '3',
      code: '0000',
      bytes: 100000,
      seed: 3,
    },
    {
      what: 'a percentage',
      size: '5000',
      recovery: '25%',
      code: 'Qz!9',
      bytes: 60000,
      seed: 8,
    },
    {
      what: 'the fewest, 2',
      size: '3000',
      recovery: '1%',
      code: '0000',
      bytes: 20000,
      seed: 5,
    },
    {
      what: 'the automatic size',
      size: 'auto',
      recovery: '10%',
      code: '0000',
      bytes: 200000,
      seed: 11,
    },
  ];
  for (const { what, size, recovery, code, bytes: length, seed } of cases) {
    test(`${what}: the files tparts makes, listed, copied and downloaded`, async () => {
      const name = `sample-${seed}.bin`;
      const bytes = sampleBytes(length, seed);
      const expected = tpartsFiles(name, bytes, size, recovery, code);
      const recoveryNames = [...expected.keys()].filter((n) => /\.r\d\d\.txt$/.test(n));
      assert.ok(recoveryNames.length >= 2, `tparts made ${recoveryNames.length} recovery parts`);

      const { context, page, errors } = await openPage(browser);
      try {
        await splitInPage(page, name, bytes, size, recovery, code);
        const said = await page.textContent('#split-status');
        assert.match(
          said,
          new RegExp(
            `${recoveryNames.length} recovery parts: any \\d+ lost or damaged parts? can be rebuilt`,
          ),
        );
        assert.deepEqual(await listed(page), [...expected.keys()]);

        const zip = unzipSync((await download(page, () => page.click('#download-all'))).bytes);
        assert.deepEqual(Object.keys(zip).sort(), [...expected.keys()].sort());
        for (const [n, want] of expected) assert.deepEqual(zip[n], want, `${n} in the zip`);

        for (const n of recoveryNames) {
          const one = await download(page, () => page.click(`button[aria-label="Download ${n}"]`));
          assert.equal(one.name, n);
          assert.deepEqual(one.bytes, expected.get(n), n);
        }
        const last = recoveryNames.at(-1);
        await page.click(`button[aria-label="Copy ${last}"]`);
        await page.waitForSelector(`#split-status.ok >> text=Copied ${last}`);
        assert.equal(
          await page.evaluate(() => navigator.clipboard.readText()),
          latin1(expected.get(last)),
        );
        await noViolations(page, 'a split with recovery parts');
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  test('a Recovery parts field the split cannot take is named with the field', async () => {
    const { context, page, errors } = await openPage(browser);
    try {
      await splitInPage(page, 'few.bin', sampleBytes(20000, 2), '3000', 'ten', '0000');
      assert.match(
        await page.textContent('#split-status.error'),
        /recovery parts must be a number from 1 to 100, or a percentage/,
      );
      assert.equal(await page.getAttribute('#recovery-parts', 'aria-invalid'), 'true');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'recovery-parts');
      assert.deepEqual(await listed(page), []);
      await noViolations(page, 'a Recovery parts field refused');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
