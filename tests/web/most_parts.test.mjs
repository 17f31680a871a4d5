// Most parts under the split's options stands for tparts split -n: for each case the page
// makes tparts' set byte for byte, or refuses where tparts refuses, offering the size tparts
// names; the field takes what -n takes.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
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

// The real tparts' split of `file` with `options`: its parts by name, or its exit status
// and message.
function tpartsSplit(file, options) {
  const out = fs.mkdtempSync(path.join(dir, 'out-'));
  try {
    const run = spawnSync(tparts, ['split', '-q', '--no-checksum', ...options, '-o', out, file], {
      encoding: 'latin1',
    });
    if (run.status !== 0) return { status: run.status, said: run.stderr };
    const parts = new Map();
    for (const name of fs.readdirSync(out).sort())
      parts.set(name, new Uint8Array(fs.readFileSync(path.join(out, name))));
    return { status: 0, parts };
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}

// The page's split of `file` with Most parts `most` and the size chosen by `size` (auto, a
// level, or characters as typed), without a checksum: its status, and its parts from
// Download all.
async function pageSplit(file, most, size) {
  const { context, page, errors } = await openPage(browser);
  try {
    await page.setInputFiles('#split-file', file);
    await openOptions(page);
    if (size.level !== undefined) await page.selectOption('#size-level', String(size.level));
    else if (size.chars !== undefined) {
      await page.fill('#size-chars', size.chars);
      await page.check('#size-chars-choice');
    } else await page.check('#size-auto');
    await page.fill('#most-parts', most);
    await page.setChecked('#checksum', false);
    await page.click('#split-start');
    await page.waitForSelector('#split-status.ok, #split-status.error', { timeout: 60000 });
    const said = await page.textContent('#split-status > span');
    const ok = (await page.getAttribute('#split-status', 'class')).includes('ok');
    let parts = null;
    if (ok) {
      const zip = unzipSync((await download(page, () => page.click('#download-all'))).bytes);
      parts = new Map(Object.entries(zip).sort(([a], [b]) => (a < b ? -1 : 1)));
    }
    return {
      ok,
      said,
      parts,
      invalid: await page.getAttribute('#most-parts', 'aria-invalid'),
      errors,
    };
  } finally {
    await context.close();
  }
}

function sample(name, size, seed, make) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, make(size, seed));
  return file;
}

// The part size tparts names as the smallest that fits, from its refusal.
function smallestNamed(said) {
  const found = /the smallest size that fits is (\d+)/.exec(said);
  return found ? Number(found[1]) : null;
}

// A file, Most parts, the size chosen; tparts is given the same as -n and -s.
const cases = [
  { what: 'auto, 5 parts: the smallest level within them', size: 200_000, most: '5', choice: {} },
  { what: 'auto, 1 part', size: 200_000, most: '1', choice: {}, random: true },
  {
    what: 'auto, 2 parts: past the largest level, the smallest size that fits',
    size: 8_000_000,
    most: '2',
    choice: {},
    random: true,
  },
  { what: 'auto, 100 parts (the default)', size: 3_000_000, most: '100', choice: {} },
  { what: 'level 1 within 12 parts', size: 400_000, most: '12', choice: { level: 1 } },
  { what: 'level 0, too many for 3 parts', size: 400_000, most: '3', choice: { level: 0 } },
  { what: '20k characters within 40 parts', size: 500_000, most: '40', choice: { chars: '20k' } },
  { what: '20k characters, too many for 7', size: 500_000, most: '7', choice: { chars: '20k' } },
];

describe('most parts, as tparts split -n', () => {
  for (const c of cases) {
    test(c.what, async () => {
      const file = sample('most.bin', c.size, 7, c.random ? randomBytes : sampleBytes);
      const size =
        c.choice.level !== undefined
          ? String(c.choice.level)
          : c.choice.chars !== undefined
            ? c.choice.chars
            : 'auto';
      const expected = tpartsSplit(file, ['-n', c.most, '-s', size]);
      const answer = await pageSplit(file, c.most, c.choice);
      assert.deepEqual(answer.errors, []);
      if (expected.status === 0) {
        assert.ok(answer.ok, answer.said);
        assert.deepEqual([...answer.parts.keys()], [...expected.parts.keys()]);
        for (const [name, bytes] of expected.parts)
          assert.ok(Buffer.from(answer.parts.get(name)).equals(Buffer.from(bytes)), name);
        const count = expected.parts.size;
        assert.match(answer.said, new RegExp(`^${count} parts? of up to`));
        assert.ok(count <= Number(c.most), `${count} parts`);
      } else {
        assert.equal(expected.status, 1, expected.said);
        assert.equal(answer.ok, false, answer.said);
        const smallest = smallestNamed(expected.said);
        assert.ok(smallest !== null, expected.said);
        assert.match(
          answer.said,
          new RegExp(
            `more than ${c.most}\\. The smallest size that fits is ${smallest.toLocaleString('en-US')} characters`,
          ),
        );
      }
    });
  }
});

// What is typed in Most parts, and whether tparts takes it as -n; the page refuses what it
// refuses, tied to the field.
const typed = [
  { most: '1', takes: true },
  { most: '37', takes: true },
  { most: '100', takes: true },
  { most: '0', takes: false },
  { most: '101', takes: false },
  { most: '-3', takes: false },
  { most: 'ten', takes: false },
  { most: '2.5', takes: false },
  { most: '', takes: false },
];

describe('the Most parts field, read as tparts reads -n', () => {
  for (const c of typed) {
    test(`"${c.most}"`, async () => {
      const file = sample('field.bin', 1000, 3, sampleBytes);
      const run = tpartsSplit(file, ['-n', c.most]);
      assert.equal(run.status, c.takes ? 0 : 2, run.said);
      const answer = await pageSplit(file, c.most, {});
      assert.equal(answer.ok, c.takes, answer.said);
      if (!c.takes) {
        assert.equal(answer.said, 'The most parts must be a whole number from 1 to 100.');
        assert.equal(answer.invalid, 'true');
      }
    });
  }
});
