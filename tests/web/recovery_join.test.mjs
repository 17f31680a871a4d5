// The page's join of a set with recovery parts beside it, made by `tparts split --recovery`:
// a lost part, as many lost as the stated guarantee, a damaged part, a swapped pair and a
// recovery part re-wrapped with CR LF are rebuilt and the file joined byte for byte, the
// page saying what it rebuilt and offering the rebuilt parts as tparts repair writes them;
// one lost past the guarantee is refused with what is missing and nothing offered; an intact
// set joins as before. axe-core finds nothing in the repaired state.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { noViolations } from './axe.mjs';
import { download, launch, openPage, randomBytes, scratch } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const tparts = process.env.TPARTS_EXE || path.join(root, 'build/release/cli/tparts');

let browser;
let dir;
// The set tparts made: every file by name, the original bytes and the stated guarantee.
let set;
before(async () => {
  browser = await launch();
  dir = scratch();
  const work = path.join(dir, 'set');
  fs.mkdirSync(work);
  const original = randomBytes(150000, 23);
  fs.writeFileSync(path.join(work, 'data.bin'), original);
  const split = spawnSync(
    tparts,
    ['split', '-s', '20000', '-c', 'QKWV', '--recovery', '4', 'data.bin'],
    { cwd: work, encoding: 'utf8' },
  );
  assert.equal(split.status, 0, split.stderr);
  const guarantee = Number(/any (\d+) lost or damaged/.exec(split.stderr)[1]);
  const files = new Map();
  for (const name of fs.readdirSync(work).filter((n) => n !== 'data.bin' && !n.endsWith('.sha256')))
    files.set(name, new Uint8Array(fs.readFileSync(path.join(work, name))));
  const data = [...files.keys()].filter((n) => /^data_bin\d\d\.txt$/.test(n)).sort();
  set = { files, original, guarantee, data };
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// The set's files with `change` applied to a copy of the map, written into a fresh directory.
function filesOf(change) {
  const files = new Map(set.files);
  change(files);
  const where = fs.mkdtempSync(path.join(dir, 'drop-'));
  return [...files].map(([name, bytes]) => {
    fs.writeFileSync(path.join(where, name), bytes);
    return path.join(where, name);
  });
}

async function joinInPage(page, paths) {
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

const rebuiltList = (page) =>
  page.$$eval('#join-rebuilt:not([hidden]) #join-rebuilt-list .name', (els) =>
    els.map((e) => e.textContent),
  );

// "Rebuilt a from the recovery parts.", "Rebuilt a and b ...", "Rebuilt a, b and c ...".
const rebuiltWords = (names) =>
  `Rebuilt ${names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names.at(-1)}` : names[0]} from the recovery parts.`;

// Part 02 with one character of its payload changed to another of the alphabet.
function damaged(bytes) {
  const copy = bytes.slice();
  const at = copy.length - 40;
  copy[at] = copy[at] === 0x41 ? 0x42 : 0x41;
  return copy;
}

// The recovery part's text in lines of 76 characters, each ended with CR LF.
function rewrapped(bytes) {
  const text = Buffer.from(bytes).toString('latin1');
  const lines = text.match(/[\s\S]{1,76}/g);
  return new Uint8Array(Buffer.from(`${lines.join('\r\n')}\r\n`, 'latin1'));
}

describe('the page joins a set with recovery parts', () => {
  const repaired = [
    {
      what: 'one data part lost',
      lost: () => [set.data[3]],
      change: (files) => files.delete(set.data[3]),
    },
    {
      what: 'as many data parts lost as the recovery parts guarantee, part 00 among them',
      lost: () => set.data.filter((_, i) => i % 2 === 0).slice(0, set.guarantee),
      change: (files) => {
        for (const name of set.data.filter((_, i) => i % 2 === 0).slice(0, set.guarantee))
          files.delete(name);
      },
    },
    {
      what: 'a data part damaged',
      lost: () => [set.data[2]],
      change: (files) => files.set(set.data[2], damaged(files.get(set.data[2]))),
    },
    {
      what: 'a recovery part re-wrapped with CR LF, and a data part lost',
      lost: () => [set.data[5]],
      change: (files) => {
        files.delete(set.data[5]);
        files.set('data_bin.r01.txt', rewrapped(files.get('data_bin.r01.txt')));
      },
    },
  ];
  for (const c of repaired) {
    test(c.what, async () => {
      const { page, errors } = await openPage(browser);
      const lost = c.lost();
      const { ok, status } = await joinInPage(page, filesOf(c.change));
      assert.ok(ok, status);
      assert.ok(status.startsWith(rebuiltWords(lost)), status);
      assert.match(status, /It matches the SHA-256 the recovery parts give it\./);
      const joined = await download(page, () => page.click('#join-download'));
      // The recovery parts carry the file's own name.
      assert.equal(joined.name, 'data.bin');
      assert.ok(Buffer.from(joined.bytes).equals(Buffer.from(set.original)), 'the joined file');
      assert.deepEqual(await rebuiltList(page), lost);
      for (const name of lost) {
        const part = await download(page, () =>
          page.click(`button[aria-label="Download ${name}"]`),
        );
        assert.equal(part.name, name);
        assert.ok(Buffer.from(part.bytes).equals(Buffer.from(set.files.get(name))), name);
      }
      await noViolations(page, `repaired: ${c.what}`);
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }

  test('a damaged recovery part is named and left out; the others rebuild', async () => {
    const { page } = await openPage(browser);
    const { ok, status } = await joinInPage(
      page,
      filesOf((files) => {
        files.delete(set.data[1]);
        files.set('data_bin.r02.txt', damaged(files.get('data_bin.r02.txt')));
      }),
    );
    assert.ok(ok, status);
    assert.ok(
      status.startsWith(
        `${rebuiltWords([set.data[1]])} The recovery part data_bin.r02.txt is damaged, and was not used.`,
      ),
      status,
    );
    const joined = await download(page, () => page.click('#join-download'));
    assert.ok(Buffer.from(joined.bytes).equals(Buffer.from(set.original)));
    await page.context().close();
  });

  test('with no recovery part readable, an intact set joins without them and says so', async () => {
    const { page } = await openPage(browser);
    const spares = [...set.files.keys()].filter((n) => n.includes('.r'));
    const { ok, status } = await joinInPage(
      page,
      filesOf((files) => {
        for (const name of spares) files.set(name, damaged(files.get(name)));
      }),
    );
    assert.ok(ok, status);
    assert.ok(
      status.startsWith(
        `No recovery part could be read (${spares.map((n) => `${n} is damaged`).join(', ')}), so none was used. The set is sound:`,
      ),
      status,
    );
    const joined = await download(page, () => page.click('#join-download'));
    assert.ok(Buffer.from(joined.bytes).equals(Buffer.from(set.original)));
    await page.context().close();
  });

  test('two data parts swapped are taken by their hash, and nothing rebuilt', async () => {
    const { page } = await openPage(browser);
    const [a, b] = [set.data[1], set.data[4]];
    const { ok, status } = await joinInPage(
      page,
      filesOf((files) => {
        const first = files.get(a);
        files.set(a, files.get(b));
        files.set(b, first);
      }),
    );
    assert.ok(ok, status);
    assert.match(status, /^The recovery parts were not needed\./);
    assert.match(status, new RegExp(`${a} holds part 04 by its hash, and was taken as ${b}\\.`));
    const joined = await download(page, () => page.click('#join-download'));
    assert.ok(Buffer.from(joined.bytes).equals(Buffer.from(set.original)));
    assert.deepEqual(await rebuiltList(page), []);
    await page.context().close();
  });

  test('one data part lost past the guarantee is refused, saying what is missing', async () => {
    const { page } = await openPage(browser);
    const lost = set.data.slice(0, set.guarantee + 1);
    const { ok, status } = await joinInPage(
      page,
      filesOf((files) => {
        for (const name of lost) files.delete(name);
      }),
    );
    assert.ok(!ok, status);
    const named = `${lost.slice(0, -1).join(', ')} and ${lost.at(-1)}`;
    assert.ok(
      status.startsWith(
        `The recovery parts can't rebuild ${named}: ${lost.length} data parts are lost or damaged, and 4 intact recovery parts rebuild any ${set.guarantee}.`,
      ),
      status,
    );
    assert.match(
      status,
      /It needs 1 more of the parts named here, intact \(a data part or a recovery part\): find it and join again\. Nothing was joined\./,
    );
    assert.equal(await page.isVisible('#join-result'), false);
    assert.equal(await page.isVisible('#join-download'), false);
    await page.context().close();
  });

  test('an intact set with its recovery parts joins as before', async () => {
    const { page } = await openPage(browser);
    const { ok, status } = await joinInPage(
      page,
      filesOf(() => {}),
    );
    // The recovery parts are listed with their set, not as a set of their own.
    const last = String(set.data.length - 1).padStart(2, '0');
    assert.deepEqual(
      await page.$$eval('#join-summary li', (els) => els.map((e) => e.textContent)),
      [`data_bin: parts 00–${last}, no gaps; recovery parts 00–03`],
    );
    assert.ok(ok, status);
    assert.ok(
      status.startsWith(
        `The recovery parts were not needed. The set is sound: ${set.data.length} parts joined into data.bin.`,
      ),
      status,
    );
    const joined = await download(page, () => page.click('#join-download'));
    assert.ok(Buffer.from(joined.bytes).equals(Buffer.from(set.original)));
    assert.deepEqual(await rebuiltList(page), []);
    await page.context().close();
  });
});

// tparts joins what the page rebuilt: the parts downloaded beside the intact ones.
test('the rebuilt parts the page offers join with tparts', async () => {
  const { page } = await openPage(browser);
  const lost = [set.data[0], set.data[6]];
  const { ok, status } = await joinInPage(
    page,
    filesOf((files) => lost.forEach((name) => files.delete(name))),
  );
  assert.ok(ok, status);
  const where = fs.mkdtempSync(path.join(dir, 'again-'));
  for (const name of set.data.filter((n) => !lost.includes(n)))
    fs.writeFileSync(path.join(where, name), set.files.get(name));
  for (const name of lost) {
    const part = await download(page, () => page.click(`button[aria-label="Download ${name}"]`));
    fs.writeFileSync(path.join(where, part.name), part.bytes);
  }
  execFileSync(tparts, ['join', '-q', '--output', 'out.bin', set.data[0]], {
    cwd: where,
  });
  assert.ok(fs.readFileSync(path.join(where, 'out.bin')).equals(Buffer.from(set.original)));
  await page.context().close();
});

// A set of `size`-byte random input split by tparts at `partSize` with `recovery` recovery
// parts, in a directory of its own: its files' paths by name, and the input.
function largeSet(size, partSize, recovery) {
  const work = fs.mkdtempSync(path.join(dir, 'large-'));
  const original = randomBytes(size, 29);
  fs.writeFileSync(path.join(work, 'big.bin'), original);
  execFileSync(tparts, ['split', '-q', '-s', partSize, '--recovery', recovery, 'big.bin'], {
    cwd: work,
  });
  fs.rmSync(path.join(work, 'big.bin'));
  fs.rmSync(path.join(work, 'big_bin.sha256'));
  const files = new Map(fs.readdirSync(work).map((n) => [n, path.join(work, n)]));
  return { files, original };
}

describe("the page's memory for the rebuild", () => {
  test('two lost parts of the largest level, rebuilt in one pass', async () => {
    const { files, original } = largeSet(20000000, '7', '3');
    files.delete('big_bin01.txt');
    files.delete('big_bin04.txt');
    const { page, errors } = await openPage(browser);
    const { ok, status } = await joinInPage(page, [...files.values()]);
    assert.ok(ok, status);
    assert.ok(status.startsWith(rebuiltWords(['big_bin01.txt', 'big_bin04.txt'])), status);
    const joined = await download(page, () => page.click('#join-download'));
    assert.equal(joined.name, 'big.bin');
    assert.ok(Buffer.from(joined.bytes).equals(Buffer.from(original)));
    assert.deepEqual(errors, []);
    await page.context().close();
  });

  test('parts larger than the page rebuilds in are left to tparts', async () => {
    const { files } = largeSet(20000000, '13000000', '2');
    files.delete('big_bin01.txt');
    const { page } = await openPage(browser);
    const { ok, status } = await joinInPage(page, [...files.values()]);
    assert.ok(!ok, status);
    assert.equal(
      status,
      'The recovery parts could rebuild the lost parts, but one part of 13000000 characters takes more than the 13 MB the page rebuilds in. Join the set with tparts join.',
    );
    assert.equal(await page.isVisible('#join-result'), false);
    await page.context().close();
  });
});
