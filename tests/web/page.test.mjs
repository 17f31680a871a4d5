// The page in headless Chromium, driven through its controls as a person would, and held to
// the real textparts byte for byte.

import assert from 'node:assert/strict';
import { createHash, randomFillSync } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  download,
  dropFiles,
  latin1,
  launch,
  openOptions,
  openPage,
  pageFile,
  randomBytes,
  sampleBytes,
  scratch,
  shot,
  textpartsSplit,
  tpartsFit,
  tpartsSplit,
  unzipSync,
} from './support.mjs';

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

function writeSample(name, size, seed, make = sampleBytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, make(size, seed));
  return file;
}

async function finished(page, section) {
  await page.waitForSelector(`#${section}-status.ok, #${section}-status.error`, { timeout: 60000 });
  return page.textContent(`#${section}-status`);
}

async function splitThroughControls(page, file, { level, code = '0000', checksum = false } = {}) {
  await page.setInputFiles('#split-file', file);
  await openOptions(page);
  if (level === undefined) await page.check('#size-auto');
  else await page.selectOption('#size-level', String(level));
  await page.fill('#set-code', code);
  await page.setChecked('#checksum', checksum);
  await page.click('#split-start');
  return finished(page, 'split');
}

async function partNames(page) {
  return page.$$eval('#part-list .name', (nodes) => nodes.map((n) => n.textContent));
}

function shuffled(list, seed) {
  const out = [...list];
  let x = seed;
  for (let i = out.length - 1; i > 0; i--) {
    x = (x * 1103515245 + 12345) % 2147483648;
    const j = x % (i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

describe('split', () => {
  const cases = [
    { name: 'report.txt', size: 700000, level: 0, code: 'AB12' },
    { name: 'my photo.jpeg', size: 260000, level: 1, code: '#~\u00a1\u00d8' },
    { name: 'empty', size: 0, level: 2, code: 'zzzz' },
    { name: 'résumé – final.tar.gz', size: 40000, level: 0, code: '0000' },
  ];
  for (const c of cases) {
    test(`${c.name} at level ${c.level}: every part and its name as tparts and textparts make them`, async () => {
      const file = writeSample(c.name, c.size, c.size + 7);
      const expected = tpartsSplit(file, c.level, c.code);
      assert.deepEqual(
        textpartsSplit(file, c.level, c.code),
        expected,
        'textparts and tparts agree',
      );
      const { context, page, requests, errors } = await openPage(browser);
      const status = await splitThroughControls(page, file, { level: c.level, code: c.code });
      assert.match(status, new RegExp(`^${expected.size} parts? of up to`));
      assert.deepEqual(await partNames(page), [...expected.keys()]);

      const zip = await download(page, () => page.click('#download-all'));
      const unzipped = unzipSync(zip.bytes);
      assert.deepEqual(Object.keys(unzipped).sort(), [...expected.keys()]);
      for (const [name, bytes] of expected) assert.deepEqual(unzipped[name], bytes, name);

      const last = [...expected.keys()].at(-1);
      const one = await download(page, () => page.click(`button[aria-label="Download ${last}"]`));
      assert.equal(one.name, last);
      assert.deepEqual(one.bytes, expected.get(last));

      const first = [...expected.keys()][0];
      await page.click(`button[aria-label="Copy ${first}"]`);
      await page.waitForSelector('#split-status.ok >> text=Copied');
      assert.equal(
        await page.evaluate(() => navigator.clipboard.readText()),
        latin1(expected.get(first)),
      );

      assert.deepEqual(
        requests.filter((u) => !/^(file|blob|data):/.test(u)),
        [],
        'no request leaves the machine',
      );
      assert.deepEqual(errors, []);
      if (c.level === 0) await shot(page, 'split-with-parts');
      await context.close();
    });
  }

  // 2.6 MB of random bytes give 3.4 MB of packed text: too much for 100 parts of 30000,
  // enough for 100 of 50000, the size the split makes alongside the fit check. Bytes with
  // runs give less text, which fits at 30000: that set is made after the check.
  const autoCases = [
    { what: 'random bytes', make: randomBytes, level: 1, size: '50,000' },
    { what: 'bytes with runs', make: sampleBytes, level: 0, size: '30,000' },
  ];
  for (const c of autoCases) {
    test(`auto picks the smallest level that fits 100 parts, as textparts at that level: ${c.what}`, async () => {
      const file = writeSample('data.bin', 2_600_000, 3, c.make);
      const expected = textpartsSplit(file, c.level, '0000');
      const { context, page } = await openPage(browser);
      const status = await splitThroughControls(page, file, { checksum: true });
      assert.match(status, new RegExp(`^${expected.size} parts of up to ${c.size} characters`));
      const names = await partNames(page);
      assert.deepEqual(names.slice(0, -1), [...expected.keys()]);
      assert.match(names.at(-1), /\.sha256$/);
      const zip = unzipSync((await download(page, () => page.click('#download-all'))).bytes);
      assert.deepEqual(Object.keys(zip).sort(), [...names].sort());
      for (const [name, bytes] of expected) assert.deepEqual(zip[name], bytes, name);
      const hash = createHash('sha256').update(fs.readFileSync(file)).digest('hex');
      assert.equal(latin1(zip[names.at(-1)]), `${hash}  data.bin\n`);
      await context.close();
    });
  }

  // A part is made when it is asked for, from where the split stood before it: each one made
  // alone through its own Copy button is tparts' part, with parts shorter than the stretch
  // between two such points and runs across them. (Copy, since the browser holds back a
  // page's downloads after ten in a row.)
  const aloneCases = [
    { what: 'bytes with runs, parts of 30,000', make: sampleBytes, level: 0 },
    { what: 'random bytes, parts of 50,000', make: randomBytes, level: 1 },
  ];
  for (const c of aloneCases) {
    test(`every part made alone is tparts' part: ${c.what}`, async () => {
      const file = writeSample('alone.bin', 2_600_000, 8, c.make);
      const expected = tpartsSplit(file, c.level, '0000');
      assert.ok(expected.size > 20, `${expected.size} parts`);
      const { context, page, errors } = await openPage(browser);
      await splitThroughControls(page, file, { level: c.level });
      for (const [name, bytes] of shuffled([...expected], 5)) {
        await page.click(`button[aria-label="Copy ${name}"]`);
        await page.waitForSelector(`#split-status.ok >> text=Copied ${name}`);
        assert.equal(
          await page.evaluate(() => navigator.clipboard.readText()),
          latin1(bytes),
          name,
        );
      }
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('a file changed after its split: a part asked for then is refused, saying what to do', async () => {
    const file = writeSample('moving.bin', 300000, 9);
    const { context, page } = await openPage(browser);
    await splitThroughControls(page, file, { level: 0 });
    const names = await partNames(page);
    fs.writeFileSync(file, randomBytes(300001, 10));
    await page.click(`button[aria-label="Copy ${names.at(-1)}"]`);
    await page.waitForSelector('#split-status.error');
    assert.equal(
      await page.textContent('#split-status'),
      "moving.bin can't be read any more: was it moved or changed since it was split? Choose it and split it again.",
    );
    await context.close();
  });

  test('a file that needs more than 100 parts: nothing is made, the smallest size is offered', async () => {
    const file = writeSample('big.bin', 2_600_000, 3, randomBytes);
    const { context, page } = await openPage(browser);
    await splitThroughControls(page, file, { level: 0 });
    // The smallest size in characters, as tparts finds it, not the next level up.
    const fit = tpartsFit(file, 0);
    assert.ok(fit.smallest > 30000 && fit.smallest < 50000, `${fit.smallest}`);
    const atSmallest = tpartsFit(file, fit.smallest);
    assert.equal(
      await page.textContent('#split-status > span'),
      `The file needs ${fit.needed.toLocaleString('en-US')} parts of 30,000 characters, more than 100. The smallest size that fits is ${fit.smallest.toLocaleString('en-US')} characters (${atSmallest.parts} parts).`,
    );
    assert.equal(await page.locator('#part-list li').count(), 0);
    await shot(page, 'split-too-many-parts');
    await page.click('#split-status button');
    assert.match(
      await finished(page, 'split'),
      new RegExp(
        `^${atSmallest.parts} parts of up to ${fit.smallest.toLocaleString('en-US')} characters`,
      ),
    );
    assert.equal(await page.inputValue('#size-chars'), String(fit.smallest));
    assert.ok(await page.isChecked('#size-chars-choice'));
    await context.close();
  });

  test('a name cut inside a character: cut before it, as tparts cuts it', async () => {
    // 21 two-byte characters: 35 bytes of them would fit, which ends in half a character;
    // both faces keep the 17 whole ones.
    const file = writeSample(`${'é'.repeat(21)}.txt`, 70000, 4);
    const expected = tpartsSplit(file, 0, '0000');
    const { context, page } = await openPage(browser);
    await splitThroughControls(page, file, { level: 0 });
    const names = await partNames(page);
    assert.deepEqual(names, [...expected.keys()]);
    assert.equal(names[0], `${'é'.repeat(17)}_txt00.txt`);
    const zip = unzipSync((await download(page, () => page.click('#download-all'))).bytes);
    [...expected.values()].forEach((bytes, i) => assert.deepEqual(zip[names[i]], bytes, names[i]));

    await dropFiles(page, '#join-drop', Object.entries(zip));
    await page.click('#join-start');
    assert.match(await finished(page, 'join'), /^The set is sound/);
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, `${'é'.repeat(17)}_.txt`); // as report_txt gives report_.txt
    assert.deepEqual(rebuilt.bytes, new Uint8Array(fs.readFileSync(file)));
    await context.close();
  });

  test('a set code with a character no set code may hold is refused with the reason', async () => {
    const file = writeSample('a.txt', 1000, 5);
    const { context, page } = await openPage(browser);
    const status = await splitThroughControls(page, file, { level: 0, code: 'ab c' });
    assert.match(status, /Character 3 of the set code \(a space\) is not allowed/);
    await context.close();
  });

  test('the checksum file is in sha256sum form and names the original file', async () => {
    const file = writeSample('notes.odt', 90000, 11);
    const { context, page } = await openPage(browser);
    await splitThroughControls(page, file, { level: 0, checksum: true });
    const names = await partNames(page);
    assert.equal(names.at(-1), 'notes_odt.sha256');
    const sum = await download(page, () =>
      page.click('button[aria-label="Download notes_odt.sha256"]'),
    );
    const { createHash } = await import('node:crypto');
    const hash = createHash('sha256').update(fs.readFileSync(file)).digest('hex');
    assert.equal(latin1(sum.bytes), `${hash}  notes.odt\n`);
    await context.close();
  });

  test('a split with the controls as they come makes the checksum file after the parts', async () => {
    const file = writeSample('plain.txt', 50000, 12);
    const { context, page } = await openPage(browser);
    assert.equal(await page.isChecked('#checksum'), true);
    await page.setInputFiles('#split-file', file);
    await page.click('#split-start');
    assert.match(await finished(page, 'split'), /^\d+ parts? of up to/);
    const names = await partNames(page);
    assert.deepEqual(names, [...tpartsSplit(file, 0, '0000').keys(), 'plain_txt.sha256']);
    const sum = await download(page, () =>
      page.click('button[aria-label="Download plain_txt.sha256"]'),
    );
    const hash = createHash('sha256').update(fs.readFileSync(file)).digest('hex');
    assert.equal(latin1(sum.bytes), `${hash}  plain.txt\n`);
    await context.close();
  });
});

// The page and tparts answer from one fit: the same size, parts and smallest size that fits
// for the same file and size, and the same levels.
describe('the page and tparts agree on the fit', () => {
  // A size as the page's controls take it: auto, { level }, or a number of characters.
  async function pageFit(page, file, size) {
    await page.setInputFiles('#split-file', file);
    await openOptions(page);
    if (size === 'auto') await page.check('#size-auto');
    else if (typeof size === 'object') await page.selectOption('#size-level', String(size.level));
    else await page.fill('#size-chars', String(size));
    await page.setChecked('#checksum', false);
    await page.click('#split-start');
    const status = await page.waitForSelector('#split-status.ok, #split-status.error', {
      timeout: 120000,
    });
    const text = await status.textContent();
    const figure = (found) => Number(found.replaceAll(',', ''));
    const made = /^(\d[\d,]*) parts? of up to ([\d,]+) characters/.exec(text);
    if (made) return { fits: true, parts: figure(made[1]), partSize: figure(made[2]) };
    const needed = /The file needs ([\d,]+) parts of ([\d,]+) characters/.exec(text);
    const smallest = /The smallest size that fits is ([\d,]+) characters/.exec(text);
    assert.ok(smallest, text);
    return {
      fits: false,
      needed: needed && figure(needed[1]),
      tried: needed && figure(needed[2]),
      smallest: figure(smallest[1]),
    };
  }

  // 4 MB of random bytes count about 5.3 million characters: too many for 100 parts of
  // 50,000, so Automatic takes level 2 (100,000), while the smallest size is near 53,000.
  const cases = [
    {
      what: '4 MB of random bytes on Automatic',
      size: 'auto',
      make: randomBytes,
      bytes: 4_000_000,
    },
    {
      what: '4 MB of random bytes at level 1',
      size: { level: 1 },
      make: randomBytes,
      bytes: 4_000_000,
    },
    {
      what: '4 MB of random bytes in parts of 60,000',
      size: 60000,
      make: randomBytes,
      bytes: 4_000_000,
    },
    {
      what: '4 MB of random bytes in parts of 52,000',
      size: 52000,
      make: randomBytes,
      bytes: 4_000_000,
    },
    { what: 'bytes with runs at level 0', size: { level: 0 }, make: sampleBytes, bytes: 2_600_000 },
    { what: 'a small file in parts of 49', size: 49, make: sampleBytes, bytes: 2000 },
    { what: 'a small file in parts of 60', size: 60, make: randomBytes, bytes: 6000 },
  ];
  for (const c of cases) {
    test(`the same answer: ${c.what}`, async () => {
      const file = writeSample('fit.bin', c.bytes, 5, c.make);
      const expected = tpartsFit(file, typeof c.size === 'object' ? c.size.level : c.size);
      const { context, page } = await openPage(browser);
      const got = await pageFit(page, file, c.size);
      if (expected.fits) {
        assert.deepEqual(got, { fits: true, parts: expected.parts, partSize: got.partSize });
        if (expected.parts > 1) assert.equal(got.partSize, expected.partSize);
      } else {
        assert.equal(got.fits, false);
        assert.equal(got.smallest, expected.smallest);
        if (c.size !== 'auto')
          assert.deepEqual([got.needed, got.tried], [expected.needed, expected.tried]);
      }
      await context.close();
    });
  }

  // The case reported: 512 MiB of random bytes, where level 7 needs 141 parts and the
  // smallest size that fits is about 7,048,000: level 7 is refused with that size offered,
  // and Automatic goes past level 7 to split at it, as tparts' auto does.
  test("512 MiB of random bytes: no level fits, the smallest size is tparts' own", async () => {
    const file = path.join(dir, 'half-a-gigabyte.bin');
    const out = fs.openSync(file, 'w');
    const block = Buffer.alloc(16 << 20);
    for (let written = 0; written < 512 << 20; written += block.length)
      fs.writeSync(out, randomFillSync(block));
    fs.closeSync(out);
    try {
      const { context, page } = await openPage(browser);
      const expected = tpartsFit(file, 7);
      assert.equal(expected.fits, false);
      assert.equal(expected.smallestLevel, -1);
      assert.ok(Math.abs(expected.smallest - 7_048_200) < 20_000, `${expected.smallest}`);
      // tparts' auto goes on past level 7 and splits at the very size the page names.
      const automatic = tpartsFit(file, 'auto');
      assert.equal(automatic.fits, true);
      assert.equal(automatic.partSize, expected.smallest);
      assert.ok(automatic.parts <= 100, `${automatic.parts}`);
      const refused = await pageFit(page, file, { level: 7 });
      assert.equal(refused.fits, false);
      assert.equal(refused.smallest, expected.smallest);
      assert.deepEqual([refused.needed, refused.tried], [141, 5_000_000]);
      assert.equal(await page.locator('#part-list li').count(), 0);
      const got = await pageFit(page, file, 'auto');
      assert.deepEqual(got, { fits: true, parts: automatic.parts, partSize: expected.smallest });
      await context.close();
    } finally {
      fs.rmSync(file);
    }
  });

  test('the page offers the levels tparts takes, 0 to 7, and no other', async () => {
    const { context, page } = await openPage(browser);
    const options = await page.$$eval('#size-level option', (nodes) =>
      nodes.map((n) => [n.value, n.textContent]),
    );
    assert.deepEqual(
      options.map(([value]) => value),
      ['0', '1', '2', '3', '4', '5', '6', '7'],
    );
    // Each level's size as tparts splits at it (or, where the set does not fit, tries it).
    const file = writeSample('levels.bin', 4_000_000, 6, randomBytes);
    for (const [value, text] of options) {
      const answer = tpartsFit(file, value);
      const size = answer.fits ? answer.partSize : answer.tried;
      assert.equal(text, `${value}: ${size.toLocaleString('en-US')} characters`);
    }
    // The level after the last is no level for tparts: it is taken as characters.
    assert.throws(
      () => tpartsFit(file, options.length),
      /size '8' is neither a level nor a size: levels are 0-7 and sizes start at 49/,
    );
    await context.close();
  });
});

describe('join', () => {
  let original;
  let parts;
  before(() => {
    // Twelve parts of 30000 characters.
    const file = writeSample('report.txt', 265000, 21, randomBytes);
    original = new Uint8Array(fs.readFileSync(file));
    parts = textpartsSplit(file, 0, 'Q9!x');
  });

  test('dropped parts in shuffled order give the file back, under the name a join job gives it', async () => {
    const { context, page } = await openPage(browser);
    await dropFiles(page, '#join-drop', shuffled([...parts], 5));
    await page.click('#join-start');
    assert.match(
      await finished(page, 'join'),
      /^The set is sound: 12 parts joined into report_\.txt\./,
    );
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'report_.txt');
    assert.deepEqual(rebuilt.bytes, original);
    await context.close();
  });

  test('pasted text with CR LF added gives the file back', async () => {
    const text = [...parts.values()]
      .map(latin1)
      .join('')
      .replace(/.{1,76}/gs, '$&\r\n');
    const { context, page } = await openPage(browser);
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await page.focus('#join-text');
    await page.keyboard.press('Control+V');
    await page.click('#join-start');
    assert.match(await finished(page, 'join'), /^The set is sound/);
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'report_.txt');
    assert.deepEqual(rebuilt.bytes, original);
    await context.close();
  });

  const damage = [
    {
      what: 'a missing part',
      change: (set) => set.delete('report_txt07.txt'),
      message: 'Part 07 is missing: add report_txt07.txt (the set goes on to report_txt08.txt).',
    },
    {
      what: 'a missing last part',
      change: (set) => set.delete('report_txt11.txt'),
      message:
        'Part 11 is missing: add report_txt11.txt, or get report_txt10.txt again if it is cut short.',
    },
    {
      // Spaces, tabs and non-breaking spaces are skipped, as channels add them.
      what: 'a control character in a part',
      change: (set) => {
        const bytes = set.get('report_txt03.txt').slice();
        bytes[1234] = 0x1a;
        set.set('report_txt03.txt', bytes);
      },
      message:
        'report_txt03.txt at byte 1234 holds 0x1A, which no part holds: the part was changed on the way. Get it again.',
    },
    {
      what: 'a changed character that still decodes',
      change: (set) => {
        const bytes = set.get('report_txt05.txt').slice();
        bytes[100] = 0x70; // 'p': a plain character, yet never one of a group's
        set.set('report_txt05.txt', bytes);
      },
      message:
        /^report_txt05\.txt was changed on the way: its packed text still decodes, but not to what was split \(from character \d+ of its packed text on\)\. Get it again\.$/,
    },
    {
      what: 'a part cut short',
      change: (set) => set.set('report_txt04.txt', set.get('report_txt04.txt').slice(0, -3)),
      message:
        /^report_txt04\.txt is cut short: it holds \d{1,3}(,\d{3})* characters where the other parts before the last hold \d{1,3}(,\d{3})*\. Get it again\.$/,
    },
    {
      what: 'no first part',
      change: (set) => set.delete('report_txt00.txt'),
      message: 'Part 00 is missing: add report_txt00.txt.',
    },
    {
      what: 'a part after the end',
      change: (set) => set.set('report_txt12.txt', new Uint8Array([0x41])),
      message:
        'report_txt12.txt comes after the end of the set, which ends in report_txt11.txt. Remove it, or get the parts again.',
    },
    {
      what: 'text behind the end mark',
      change: (set) => {
        const last = set.get('report_txt11.txt');
        set.set('report_txt11.txt', new Uint8Array([...last, 0x0d, 0x0a, 0x41]));
      },
      message: /^report_txt11\.txt at byte \d+ holds more text behind the end mark/,
    },
  ];
  for (const d of damage) {
    test(`${d.what} is named before anything is offered`, async () => {
      const set = new Map(parts);
      d.change(set);
      const { context, page } = await openPage(browser);
      await dropFiles(page, '#join-drop', [...set]);
      await page.click('#join-start');
      const status = await finished(page, 'join');
      if (d.message instanceof RegExp) assert.match(status, d.message);
      else assert.equal(status, d.message);
      assert.equal(await page.getAttribute('#join-status', 'role'), 'alert');
      assert.equal(await page.isVisible('#join-download'), false);
      if (d.what === 'a missing part') {
        await shot(page, 'join-with-an-error');
        await page.emulateMedia({ colorScheme: 'dark' });
        await shot(page, 'join-with-an-error-dark');
      }
      await context.close();
    });
  }

  // A set with its checksum file, split through the page: the file's bytes and the zip.
  async function notesWithChecksum(page) {
    const file = writeSample('notes.odt', 90000, 11);
    await splitThroughControls(page, file, { level: 0, checksum: true });
    const zip = unzipSync((await download(page, () => page.click('#download-all'))).bytes);
    return { bytes: new Uint8Array(fs.readFileSync(file)), zip };
  }

  test('with the checksum file the original name comes back, with its verdict', async () => {
    const { context, page } = await openPage(browser);
    const { bytes, zip } = await notesWithChecksum(page);
    const set = Object.entries(zip);

    await dropFiles(page, '#join-drop', set);
    await page.click('#join-start');
    assert.match(
      await finished(page, 'join'),
      /joined into notes\.odt\. It matches notes_odt\.sha256\./,
    );
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'notes.odt');
    assert.deepEqual(rebuilt.bytes, bytes);

    const wrong = `${'0'.repeat(64)}  notes.odt\n`;
    await dropFiles(page, '#join-drop', [['notes_odt.sha256', Buffer.from(wrong)]]);
    await page.click('#join-start');
    assert.match(
      await finished(page, 'join'),
      /^The rebuilt file does NOT match notes_odt\.sha256/,
    );
    await context.close();
  });

  test('without a checksum file the verdict says in one line that the content is unconfirmed', async () => {
    // Pasted as one unbroken run, the text does not show where its parts end.
    for (const [from, joinedParts] of [
      ['files', '12 parts'],
      [
        'text',
        'the pasted text (it does not show where one part ends and the next begins, so its parts were not counted)',
      ],
    ]) {
      const { context, page } = await openPage(browser);
      if (from === 'files') await dropFiles(page, '#join-drop', [...parts]);
      else await page.fill('#join-text', [...parts.values()].map(latin1).join(''));
      await page.click('#join-start');
      assert.equal(
        await finished(page, 'join'),
        `The set is sound: ${joinedParts} joined into report_.txt. No checksum file came with it, so its content could not be confirmed.`,
        from,
      );
      const rebuilt = await download(page, () => page.click('#join-download'));
      assert.equal(rebuilt.name, 'report_.txt');
      assert.deepEqual(rebuilt.bytes, original);
      await context.close();
    }
  });

  // Checksum files beside the notes set: the set's own (notes_odt.sha256) or others, made for
  // these bytes (right) or for others (wrong, named as the file they were made for). A
  // mismatch offers the rebuilt bytes only behind Download anyway, under the join's name.
  const right = (hash) => `${hash}  notes.odt\n`;
  const wrong = () => `${createHash('sha256').update('other bytes').digest('hex')}  GPL-3.txt\n`;
  const checksumCases = [
    {
      what: "the set's own checksum, made for other bytes",
      files: { 'notes_odt.sha256': wrong },
      status:
        /^The rebuilt file does NOT match notes_odt\.sha256 \(made for GPL-3\.txt\): the parts are not the ones the checksum was made for, or they were changed\. Get them again\.$/,
      kind: 'error',
      action: 'Download notes_.odt anyway',
      name: 'notes_.odt',
    },
    {
      what: "the set's own checksum right, another wrong",
      files: { 'notes_odt.sha256': right, 'GPL-3.sha256': wrong },
      status:
        /^The set is sound: \d+ parts joined into notes\.odt\. It matches notes_odt\.sha256\.$/,
      kind: 'ok',
      action: 'Download notes.odt',
      name: 'notes.odt',
    },
    {
      what: "the set's own checksum wrong, another right",
      files: { 'notes_odt.sha256': wrong, 'notes.sha256': right },
      status: /^The rebuilt file does NOT match notes_odt\.sha256 \(made for GPL-3\.txt\)/,
      kind: 'error',
      action: 'Download notes_.odt anyway',
      name: 'notes_.odt',
    },
    {
      what: "two checksums, neither the set's own",
      files: { 'notes.sha256': right, 'GPL-3.sha256': wrong },
      status:
        /^The set is sound: \d+ parts joined into notes_\.odt\. GPL-3\.sha256 and notes\.sha256 came with it and none is notes_odt\.sha256, the set's own, so its content could not be confirmed\. Join again with only the set's checksum file\.$/,
      kind: 'ok',
      action: 'Download notes_.odt',
      name: 'notes_.odt',
    },
  ];
  test('the checksum files decide the name and the verdict, and a mismatch gives no file unasked', async () => {
    const { context, page } = await openPage(browser);
    const { bytes, zip } = await notesWithChecksum(page);
    const hash = createHash('sha256').update(bytes).digest('hex');
    const set = Object.entries(zip).filter(([name]) => !name.endsWith('.sha256'));
    for (const c of checksumCases) {
      if (await page.isVisible('#join-clear')) await page.click('#join-clear');
      const sums = Object.entries(c.files).map(([name, make]) => [name, Buffer.from(make(hash))]);
      await dropFiles(page, '#join-drop', [...set, ...sums]);
      await page.click('#join-start');
      assert.match(await finished(page, 'join'), c.status, c.what);
      assert.equal(await page.getAttribute('#join-status', 'class'), `status ${c.kind}`, c.what);
      assert.equal(await page.textContent('#join-download'), c.action, c.what);
      assert.equal(await page.textContent('#join-name'), c.name, c.what);
      const rebuilt = await download(page, () => page.click('#join-download'));
      assert.equal(rebuilt.name, c.name, c.what);
      assert.deepEqual(rebuilt.bytes, bytes, c.what);
      if (c.kind === 'error') await shot(page, 'join-checksum-mismatch');
    }
    await context.close();
  });

  // A checksum file is read as tparts reads it: what `sha256sum -c` takes for one line, and a
  // name that is a bare file name on any system. A file refused leaves the join's name.
  const readings = [
    { what: 'upper-case hex', text: (h) => `${h.toUpperCase()}  notes.odt\n` },
    { what: 'binary mode', text: (h) => `${h} *notes.odt\n` },
    { what: 'CR LF', text: (h) => `${h}  notes.odt\r\n` },
    { what: 'the BSD form', text: (h) => `SHA256 (notes.odt) = ${h}\n` },
    { what: 'a comment and a blank line', text: (h) => `# notes\n\n${h}  notes.odt\n` },
    {
      what: 'two lines',
      text: (h) => `${h}  notes.odt\n${h}  other.odt\n`,
      reason:
        "holds more than one checksum line (line 2 is another), so which file the set rebuilds can't be told",
    },
    {
      what: 'no checksum line',
      text: () => 'notes.odt\n',
      reason: 'is not in the sha256sum format: line 1 is no checksum line',
    },
    {
      what: 'a way up',
      text: (h) => `${h}  ..\\..\\x.txt\n`,
      reason: "names the file '..\\..\\x.txt', which holds a backslash",
    },
    {
      what: 'a drive',
      text: (h) => `${h}  Z:x.txt\n`,
      reason: "names the file 'Z:x.txt', which holds a colon",
    },
    {
      what: 'a stream',
      text: (h) => `${h}  x.txt:stream\n`,
      reason: "names the file 'x.txt:stream', which holds a colon",
    },
    {
      what: 'a device',
      text: (h) => `${h}  CON.txt\n`,
      reason: "names the file 'CON.txt', which is a device name on Windows",
    },
    {
      what: 'a final dot',
      text: (h) => `${h}  notes.\n`,
      reason: "names the file 'notes.', which ends in a dot (Windows drops it)",
    },
    {
      what: 'a control byte',
      text: (h) => `${h}  a\x1b[2Jb\n`,
      reason: "names the file 'a\\x1B[2Jb', which holds the control byte 0x1B",
    },
  ];
  test('checksum files are read as tparts reads them, and a name no file may have is refused', async () => {
    const { context, page } = await openPage(browser);
    const { bytes, zip } = await notesWithChecksum(page);
    const hash = createHash('sha256').update(bytes).digest('hex');
    const set = Object.entries(zip).filter(([name]) => !name.endsWith('.sha256'));
    for (const r of readings) {
      if (await page.isVisible('#join-clear')) await page.click('#join-clear');
      await dropFiles(page, '#join-drop', [
        ...set,
        ['notes_odt.sha256', Buffer.from(r.text(hash), 'latin1')],
      ]);
      await page.click('#join-start');
      const status = await finished(page, 'join');
      const sound =
        /^The set is sound: \d+ parts joined into /.exec(status)?.[0] ?? 'The set is sound: ';
      if (r.reason) {
        assert.equal(
          status,
          `${sound}notes_.odt. notes_odt.sha256 ${r.reason}, so its content could not be confirmed.`,
          r.what,
        );
      } else assert.equal(status, `${sound}notes.odt. It matches notes_odt.sha256.`, r.what);
      const rebuilt = await download(page, () => page.click('#join-download'));
      assert.equal(rebuilt.name, r.reason ? 'notes_.odt' : 'notes.odt', r.what);
      assert.deepEqual(rebuilt.bytes, bytes, r.what);
    }
    await context.close();
  });

  test('a set whose name gives a name no file may have on Windows is refused, naming tparts join', async () => {
    // 'x.' is split as the set x_, which joins to x_.
    const file = writeSample('x.', 5000, 13);
    const set = tpartsSplit(file, 0, '0000');
    const { context, page } = await openPage(browser);
    await dropFiles(page, '#join-drop', [...set]);
    await page.click('#join-start');
    assert.equal(
      await finished(page, 'join'),
      "The set's name gives the file name 'x_.', which ends in a dot (Windows drops it), so the page can't offer it. Join the parts with tparts join --output and a name of your own.",
    );
    assert.equal(await page.isVisible('#join-result'), false);
    await context.close();
  });

  test('pasted parts with the checksum file dropped beside them get the original name back', async () => {
    const { context, page } = await openPage(browser);
    const { bytes, zip } = await notesWithChecksum(page);
    const names = Object.keys(zip).sort();
    const checksum = names.find((n) => n.endsWith('.sha256'));
    const text = names
      .filter((n) => n !== checksum)
      .map((n) => latin1(zip[n]))
      .join('\r\n');

    await dropFiles(page, '#join-drop', [[checksum, zip[checksum]]]);
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await page.focus('#join-text');
    await page.keyboard.press('Control+V');
    await page.click('#join-start');
    assert.match(
      await finished(page, 'join'),
      /joined into notes\.odt\. It matches notes_odt\.sha256\./,
    );
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'notes.odt');
    assert.deepEqual(rebuilt.bytes, bytes);
    await context.close();
  });
});

describe('a rebuilt file larger than the page holds', () => {
  // The most the page holds of a rebuilt file to offer it (worker.js), and sets of one run
  // that rebuild to that size and one byte more: a long run of 'A' and 4 KiB of random bytes.
  const limit = 256 << 20;
  const sets = new Map();
  let big;
  before(() => {
    for (const size of [limit, limit + 1]) {
      const name = `run${size}.bin`;
      const bytes = Buffer.alloc(size, 0x41);
      Buffer.from(randomBytes(4096, size)).copy(bytes, size - 4096);
      const file = path.join(dir, name);
      fs.writeFileSync(file, bytes);
      sets.set(size, { bytes, parts: [...tpartsSplit(file, 0, '0000')] });
      fs.rmSync(file);
    }
    // 1.5 GiB of zero bytes, as sparse as the file system allows: 11 MB of parts.
    const file = path.join(dir, 'zeros.bin');
    fs.writeFileSync(file, '');
    fs.truncateSync(file, 1536 << 20);
    big = [...tpartsSplit(file, 6, '0000')];
    fs.rmSync(file);
  });

  // The browser without showSaveFilePicker (Firefox, Safari, Chromium on Android).
  const noPicker = () => {
    delete Window.prototype.showSaveFilePicker;
    delete window.showSaveFilePicker;
  };

  test('without a file to write into, a file at the limit is offered and one byte more is refused, naming tparts join', async () => {
    const cases = [
      { parts: sets.get(limit).parts, bytes: sets.get(limit).bytes, name: `run${limit}_.bin` },
      {
        parts: sets.get(limit + 1).parts,
        refusal: `The set is sound (59 parts), but run${limit + 1}_.bin is 256 MiB (268,435,457 bytes), more than this page can hold (256 MiB). Join the parts with tparts join, or open this page in a browser that can save into a file (Chrome, Edge).`,
      },
      {
        parts: big,
        refusal:
          /^The set is sound \(\d+ parts\), but zeros_\.bin is 1\.5 GiB \(1,610,612,736 bytes\), more than this page can hold \(256 MiB\)\. Join the parts with tparts join/,
      },
    ];
    for (const c of cases) {
      const { context, page, errors } = await openPage(browser, { init: noPicker });
      assert.equal(await page.evaluate(() => typeof window.showSaveFilePicker), 'undefined');
      await dropFiles(page, '#join-drop', c.parts);
      await page.click('#join-start');
      const status = await finished(page, 'join');
      if (c.bytes) {
        assert.match(status, /^The set is sound: 59 parts joined into /);
        const rebuilt = await download(page, () => page.click('#join-download'));
        assert.equal(rebuilt.name, c.name);
        assert.ok(Buffer.from(rebuilt.bytes).equals(c.bytes), 'the rebuilt bytes');
      } else {
        if (c.refusal instanceof RegExp) assert.match(status, c.refusal);
        else assert.equal(status, c.refusal);
        assert.equal(await page.getAttribute('#join-status', 'role'), 'alert');
        assert.equal(await page.isVisible('#join-result'), false);
        if (c.parts === big) await shot(page, 'join-too-large');
      }
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  test('where the browser offers a file to write into, a larger file is joined into it, and Cancel leaves it as it was', async () => {
    // The tests' browser can't show the picker; it answers here with a file of the page's
    // own storage (which needs an origin: the page comes from a local server), holding
    // something already.
    const server = http.createServer((req, res) => {
      res.setHeader('content-type', 'text/html');
      res.end(fs.readFileSync(pageFile));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const picker = () => {
      window.showSaveFilePicker = async ({ suggestedName }) => {
        window.suggested = suggestedName;
        const root = await navigator.storage.getDirectory();
        return root.getFileHandle('chosen.bin', { create: true });
      };
    };
    // The chosen file: its size, and its bytes or (when `run`) whether all but the last 4 KiB
    // are 'A', and those last bytes; and the names in the page's storage.
    const chosen = (page, run) =>
      page.evaluate(async (run) => {
        const root = await navigator.storage.getDirectory();
        const file = await (await root.getFileHandle('chosen.bin')).getFile();
        const names = [];
        for await (const name of root.keys()) names.push(name);
        if (!run) return { size: file.size, text: await file.text(), names };
        let allA = true;
        for (let at = 0; at < file.size - 4096 && allA; at += 16 << 20) {
          const bytes = new Uint8Array(
            await file.slice(at, Math.min(at + (16 << 20), file.size - 4096)).arrayBuffer(),
          );
          allA = bytes.every((b) => b === 0x41);
        }
        const tail = [...new Uint8Array(await file.slice(file.size - 4096).arrayBuffer())];
        return { size: file.size, allA, tail, names };
      }, run);
    try {
      const url = `http://127.0.0.1:${server.address().port}/textparts.html`;
      const { context, page, errors } = await openPage(browser, { url, init: picker });
      await page.evaluate(async () => {
        const root = await navigator.storage.getDirectory();
        const writable = await (
          await root.getFileHandle('chosen.bin', { create: true })
        ).createWritable();
        await writable.write('what the file held before');
        await writable.close();
      });

      // Cancelled in the middle of 1.5 GiB: the file as it was, nothing beside it.
      await dropFiles(page, '#join-drop', big);
      await page.click('#join-start');
      assert.match(
        await finished(page, 'join'),
        /^The set is sound: \d+ parts joined into zeros_\.bin\. No checksum file came with it, so its content could not be confirmed\. At 1\.5 GiB \(1,610,612,736 bytes\) it is more than the page can hold \(256 MiB\): the page joins the parts again straight into a file you choose\.$/,
      );
      assert.equal(await page.textContent('#join-download'), 'Save zeros_.bin to a file…');
      await shot(page, 'join-save-to-a-file');
      await page.click('#join-download');
      // The save under way with its own label, not the check's progress that came before it.
      await page.waitForFunction(
        () =>
          document.getElementById('progress-label').textContent ===
            'Joining the parts into the chosen file' &&
          /\/s$/.test(document.getElementById('progress-text').textContent),
        null,
        { timeout: 30000 },
      );
      assert.equal(
        await page.textContent('#progress-label'),
        'Joining the parts into the chosen file',
      );
      await page.click('#cancel');
      await page.waitForSelector('#work', { state: 'hidden' });
      assert.equal(
        await page.textContent('#join-status'),
        'Cancelled. Nothing was saved: the file you chose is as it was.',
      );
      assert.deepEqual(await chosen(page, false), {
        size: 25,
        text: 'what the file held before',
        names: ['chosen.bin'],
      });

      // One byte over the limit, saved whole.
      await page.click('#join-clear');
      const { parts, bytes } = sets.get(limit + 1);
      await dropFiles(page, '#join-drop', parts);
      await page.click('#join-start');
      assert.match(
        await finished(page, 'join'),
        /^The set is sound: 59 parts joined into run268435457_\.bin\./,
      );
      await page.click('#join-download');
      await page.waitForSelector('#join-status.ok >> text=Saved', { timeout: 60000 });
      assert.equal(
        await page.textContent('#join-status'),
        'Saved chosen.bin: 256 MiB, joined from 59 parts.',
      );
      assert.equal(await page.evaluate(() => window.suggested), 'run268435457_.bin');
      const saved = await chosen(page, true);
      assert.deepEqual(saved, {
        size: limit + 1,
        allA: true,
        tail: [...bytes.subarray(-4096)],
        names: ['chosen.bin'],
      });
      assert.deepEqual(errors, []);
      await context.close();
    } finally {
      server.close();
    }
  });
});

describe('the page itself', () => {
  test('Cancel stops the split of a large file in the middle and keeps nothing, and a zip of its parts', async () => {
    const file = path.join(dir, 'large.bin');
    fs.writeFileSync(file, sampleBytes(1 << 20, 9));
    // 192 MiB: copies of one random mebibyte, too long to finish before the click.
    const one = fs.readFileSync(file);
    const fd = fs.openSync(file, 'w');
    for (let i = 0; i < 192; i++) fs.writeSync(fd, one);
    fs.closeSync(fd);
    const { context, page } = await openPage(browser);
    await page.setInputFiles('#split-file', file);
    for (const cancel of [() => page.click('#cancel'), () => page.keyboard.press('Escape')]) {
      await page.click('#split-start');
      // Once the bar shows a speed, a few tenths of a second in.
      await page.waitForFunction(
        () => /\/s$/.test(document.getElementById('progress-text').textContent),
        null,
        { timeout: 30000 },
      );
      assert.match(
        await page.textContent('#progress-text'),
        /^\d+ % · [\d.]+ MiB of 192 MiB · [\d.]+ MiB\/s$/,
      );
      assert.match(
        await page.textContent('#progress-label'),
        /^(Reading the file, sizing and making the parts|Making the parts)$/,
      );
      assert.match(
        await page.textContent('#progress-live'),
        /^(Reading the file, sizing and making the parts|Making the parts): (0|25|50|75) %$/,
      );
      await cancel();
      assert.equal(await page.textContent('#split-status'), 'Cancelled. Nothing was kept.');
      assert.equal(await page.isVisible('#work'), false);
      assert.equal(await page.locator('#part-list li').count(), 0);
    }
    // Download all is a job too: cancelled, it leaves the parts as they were.
    await page.click('#split-start');
    assert.match(await finished(page, 'split'), /^\d+ parts of up to/);
    const names = await partNames(page);
    await page.click('#download-all');
    await page.waitForFunction(
      () => /\/s$/.test(document.getElementById('progress-text').textContent),
      null,
      { timeout: 30000 },
    );
    assert.equal(await page.textContent('#progress-label'), 'Packing the parts into one zip');
    await page.click('#cancel');
    assert.equal(
      await page.textContent('#split-status'),
      'Cancelled. No zip was made; the parts are still here.',
    );
    assert.equal(await page.isVisible('#work'), false);
    assert.deepEqual(await partNames(page), names);
    await page.click(`button[aria-label="Copy ${names[0]}"]`);
    await page.waitForSelector(`#split-status.ok >> text=Copied ${names[0]}`);
    const listed = await page.textContent('#part-list li .size');
    assert.equal(
      `${(await page.evaluate(() => navigator.clipboard.readText())).length.toLocaleString('en-US')} characters`,
      listed,
    );
    // The page goes on working after a cancel.
    await splitThroughControls(page, writeSample('small.txt', 5000, 2), { level: 0 });
    assert.deepEqual(await partNames(page), ['small_txt00.txt']);
    await context.close();
  });

  test("files of 256 and 512 MiB split and join without the tab's memory growing with the file", async (t) => {
    const cdp = await browser.newBrowserCDPSession();
    const residentMib = (pid) => {
      try {
        return (
          Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024
        );
      } catch {
        return 0; // a process that has ended
      }
    };
    // The peak of the tab's processes while `work` runs.
    const peakOf = async (work) => {
      const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
      const renderers = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
      let peak = 0;
      const sampler = setInterval(() => {
        for (const pid of renderers) peak = Math.max(peak, residentMib(pid));
      }, 25);
      try {
        await work();
      } finally {
        clearInterval(sampler);
      }
      return peak;
    };
    const one = randomBytes(1 << 20, 17);
    const peaks = [];
    for (const mib of [16, 256, 512]) {
      const file = path.join(dir, `memory${mib}.bin`);
      const fd = fs.openSync(file, 'w');
      for (let i = 0; i < mib; i++) fs.writeSync(fd, one);
      fs.closeSync(fd);
      const parts = [];
      for (const [name, bytes] of textpartsSplit(file, 6, '0000')) {
        fs.writeFileSync(path.join(dir, name), bytes);
        parts.push(path.join(dir, name));
      }
      const { context, page } = await openPage(browser);
      const split = await peakOf(async () => {
        await page.setInputFiles('#split-file', file);
        // 512 MiB fit in 100 parts of no level, so the size is given: 10 million characters.
        await openOptions(page);
        await page.fill('#size-chars', '10000000');
        await page.click('#split-start');
        assert.match(await finished(page, 'split'), /^\d+ parts? of up to/);
      });
      const join = await peakOf(async () => {
        await page.setInputFiles('#join-files', parts);
        await page.click('#join-start');
        assert.match(await finished(page, 'join'), /^The set is sound/);
      });
      peaks.push({ mib, split, join });
      await context.close();
      for (const p of [file, ...parts]) fs.rmSync(p);
    }
    const [small, ...large] = peaks;
    const report = JSON.stringify(peaks);
    t.diagnostic(`peak resident MiB of the tab's processes: ${report}`);
    // Holding the file, or the parts, in the tab would add 256 MiB or more. Beyond a few tens
    // of MiB the tab also holds what is on its way (parts read ahead, output going into Blobs)
    // and garbage the worker collects late: 70 to 130 MiB more than for 16 MiB in a join,
    // whatever the size. What piles up more slowly shows at 512 MiB: a quarter of the file
    // kept would add 128 MiB to that.
    for (const { mib, split, join } of large) {
      assert.ok(split - small.split < 160, `split of ${mib} MiB: ${report}`);
      assert.ok(join - small.join < 160, `join of ${mib} MiB: ${report}`);
    }
  });

  test('the page works from a static web server as from disk', async () => {
    const server = http.createServer((req, res) => {
      res.setHeader('content-type', 'text/html');
      res.end(fs.readFileSync(pageFile));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const url = `http://127.0.0.1:${server.address().port}/textparts.html`;
    try {
      const { context, page, requests } = await openPage(browser, { url });
      const file = writeSample('served.txt', 40000, 4);
      await splitThroughControls(page, file, { level: 0 });
      assert.deepEqual(await partNames(page), [...textpartsSplit(file, 0, '0000').keys()]);
      assert.deepEqual(
        requests.filter((u) => !/^(blob|data):/.test(u)),
        [url],
      );
      await context.close();
    } finally {
      server.close();
    }
  });

  test('at a phone width nothing is wider than the screen, and the keyboard reaches every control', async () => {
    const { context, page } = await openPage(browser, { width: 390, height: 844 });
    await splitThroughControls(page, writeSample('phone.txt', 70000, 8), { level: 0 });
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - window.innerWidth,
    );
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
    await shot(page, 'narrow-width');

    await page.focus('#split-start');
    const reached = [];
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press('Tab');
      reached.push(
        await page.evaluate(
          () => document.activeElement.id || document.activeElement.getAttribute('aria-label'),
        ),
      );
    }
    assert.ok(reached.includes('download-all'), reached.join(' '));
    assert.ok(reached.includes('Copy phone_txt00.txt'), reached.join(' '));
    // Past the last control focus leaves the page for a step (the body): one more reaches
    // the first control again.
    if (await page.evaluate(() => document.activeElement === document.body))
      await page.keyboard.press('Tab');
    // A file input shows its ring on its label, the one control a person sees.
    const outline = await page.evaluate(() => {
      const focused = document.activeElement;
      const shown = focused.type === 'file' ? focused.labels[0] : focused;
      return getComputedStyle(shown).outlineStyle;
    });
    assert.equal(outline, 'solid');
    await context.close();
  });
});
