// The page reads a size and a set code through the module, by the rules tparts reads
// --size and --code by: for each one typed, the page's answer is the one it has always
// given, and it takes what the real tparts takes.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launch, openOptions, openPage, sampleBytes, scratch } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const tparts = process.env.TPARTS_EXE || path.join(root, 'build/release/cli/tparts');

let browser;
let dir;
let file;
before(async () => {
  browser = await launch();
  dir = scratch();
  file = path.join(dir, 'rules.bin');
  fs.writeFileSync(file, sampleBytes(1000, 5));
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Whether the real tparts splits `file` with these options (0) or refuses them as usage (2).
function tpartsTakes(options) {
  const out = fs.mkdtempSync(path.join(dir, 'out-'));
  try {
    execFileSync(tparts, ['split', '-q', '--no-checksum', ...options, '-o', out, file], {
      stdio: 'pipe',
    });
    return true;
  } catch (error) {
    assert.equal(error.status, 2, `tparts ${options.join(' ')}: ${error.stderr}`);
    return false;
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}

// The page's answer to a split with the options set by `fill`: the status and whether the
// split went ahead.
async function pageAnswer(fill) {
  const { context, page } = await openPage(browser);
  try {
    await page.setInputFiles('#split-file', file);
    await openOptions(page);
    await fill(page);
    await page.click('#split-start');
    await page.waitForSelector('#split-status.error, #split-status.ok');
    return {
      ok: (await page.getAttribute('#split-status', 'class')).includes('ok'),
      said: await page.textContent('#split-status'),
    };
  } finally {
    await context.close();
  }
}

const smallest = 'A part needs at least 49 characters; enter a whole number from 49 up.';
const notANumber =
  'Characters per part is not a number: enter digits, with k or M after them if you like (20k, 1.4M).';

// Characters per part as typed, and the page's answer: the size of its parts, or its words.
// `notCharacters`: a level or auto in tparts' grammar, which tparts takes and the field,
// which takes characters only (the page has its own Automatic and levels), refuses: a level
// as too few characters.
const sizes = [
  { typed: '20k', size: '20,000' },
  { typed: '1.4M', size: '1,400,000' },
  { typed: '0.03M', size: '30,000' },
  { typed: '1.5k', size: '1,500' },
  { typed: '49', size: '49' },
  { typed: '20000.0', size: '20,000' },
  { typed: '48', said: smallest },
  {
    typed: '',
    said: 'Characters per part is empty: enter a number of characters, or choose Automatic.',
  },
  { typed: 'abc', said: notANumber },
  { typed: 'auto', said: notANumber, notCharacters: true },
  {
    typed: '3000000000',
    said: 'Characters per part is too large: a part holds at most 2,147,483,647 characters.',
  },
  {
    typed: '1.4k5',
    said: notANumber,
  },
  {
    typed: '1.2345k',
    said: 'Characters per part must come out as a whole number of characters (1.4M is, 1.4k5 is not).',
  },
  { typed: '3', said: smallest, notCharacters: true },
  { typed: '0', said: smallest, notCharacters: true },
];

describe('characters per part, read as tparts reads --size', () => {
  for (const c of sizes) {
    test(`"${c.typed}"`, async () => {
      const answer = await pageAnswer(async (page) => {
        await page.fill('#size-chars', c.typed);
        await page.check('#size-chars-choice');
      });
      if (c.size) {
        assert.ok(answer.ok, answer.said);
        assert.match(answer.said, new RegExp(`of up to ${c.size} characters, made`));
      } else {
        assert.equal(answer.ok, false);
        assert.equal(answer.said, c.said);
      }
      assert.equal(tpartsTakes(['-s', c.typed]), answer.ok || c.notCharacters === true, c.typed);
    });
  }
});

// tparts takes a code's bytes; the page's characters are those bytes below U+0100 (as it
// shows a part's), which tparts is given as \xHH; from U+0100 on a character is no byte.
function asArgument(code) {
  return [...code]
    .map((c) => {
      const n = c.codePointAt(0);
      return n < 0x100 ? `\\x${n.toString(16).padStart(2, '0')}` : c;
    })
    .join('');
}

const codes = [
  { code: 'ABCD' },
  { code: '¡¿ÀØ' },
  { code: '€€€€', said: 'Character 1 of the set code (“€”) is not allowed' },
  { code: 'AB D', said: 'Character 3 of the set code (a space) is not allowed' },
  { code: 'ABC', said: 'The set code has 3 characters; it needs exactly 4.' },
  { code: 'ABCｱ', said: 'Character 4 of the set code (“ｱ”) is not allowed' },
];

describe('the set code, checked as tparts checks --code', () => {
  for (const c of codes) {
    test(`"${c.code}"`, async () => {
      const answer = await pageAnswer((page) => page.fill('#set-code', c.code));
      if (c.said) {
        assert.equal(answer.ok, false);
        assert.ok(answer.said.startsWith(c.said), answer.said);
        if (!c.said.endsWith('exactly 4.'))
          assert.ok(
            answer.said.endsWith(
              'is not allowed: use a letter, digit or sign from ! to ~, or one of ¡ to Ø.',
            ),
            answer.said,
          );
      } else {
        assert.ok(answer.ok, answer.said);
      }
      assert.equal(tpartsTakes(['-c', asArgument(c.code)]), answer.ok, c.code);
    });
  }
});
