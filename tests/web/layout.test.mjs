// The page's layout with a long list: on a wide screen the lists sit in two columns and the
// page stays short; on a phone one column with nothing wider than the screen. Screenshots of
// each state, light and dark, go to build/web-screenshots/layout-*.png.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  dropFiles,
  launch,
  openOptions,
  openPage,
  randomBytes,
  scratch,
  tpartsSplit,
} from './support.mjs';
import { bothSchemes, noViolations } from './axe.mjs';

let browser;
let dir;
let file;
let parts;
before(async () => {
  browser = await launch();
  dir = scratch();
  file = path.join(dir, 'libcrypto.so.3');
  // 55 parts of 30,000 characters.
  fs.writeFileSync(file, randomBytes(1_240_000, 31));
  parts = [...tpartsSplit(file, 0, '0000')];
  assert.equal(parts.length, 55);
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// The boxes of the part rows and the join's rows, of the sections and of the footer, in page
// coordinates; for each row also the middle of its name and of its last child, which are
// level on one line.
function layout(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top + scrollY, bottom: r.bottom + scrollY };
    };
    const middle = (e) => (box(e).top + box(e).bottom) / 2;
    const rows = (list) =>
      [...document.querySelectorAll(`${list} > li`)].map((li) => ({
        ...box(li),
        first: middle(li.querySelector('.name')),
        last: middle(li.lastElementChild),
      }));
    return {
      parts: rows('#part-list'),
      files: rows('#join-list'),
      split: box(document.getElementById('split')),
      join: box(document.getElementById('join')),
      footer: box(document.querySelector('footer')),
      height: document.documentElement.scrollHeight,
      width: document.documentElement.scrollWidth,
    };
  });
}

async function splitHalfCopied(page) {
  await page.setInputFiles('#split-file', file);
  await openOptions(page);
  await page.selectOption('#size-level', '0');
  await page.setChecked('#checksum', false);
  await page.click('#options > summary');
  await page.click('#split-start');
  await page.waitForSelector('#split-status.ok', { timeout: 60000 });
  for (let i = 0; i < 27; i++) {
    await page.click('#copy-next');
    await page.waitForSelector(`#copy-count >> text=${i + 1} of 55 copied`);
  }
}

const widths = [
  { what: 'wide', width: 1280, height: 900 },
  { what: 'phone', width: 375, height: 800 },
];

describe('a long list of parts', () => {
  for (const w of widths) {
    test(`${w.what} (${w.width} px): split with 55 parts half copied, join with a part missing`, async () => {
      const { context, page, errors } = await openPage(browser, w);
      await splitHalfCopied(page);
      // Part 07 missing from the join.
      await dropFiles(
        page,
        '#join-drop',
        parts.filter(([name]) => !name.endsWith('07.txt')),
      );
      // The last two digits are the number: libcrypto.so_3's part 00 is libcrypto.so_300.txt.
      assert.equal(
        await page.textContent('#join-summary'),
        'libcrypto.so_3: parts 00–06, 08–54, 07 missing',
      );
      const seen = await layout(page);
      assert.ok(seen.width <= w.width, `${seen.width} px wide`);
      // Nothing in a list (a row's hidden words) stretches the page below its footer and the
      // room kept for the progress bar.
      assert.ok(
        seen.height - seen.footer.bottom < 160,
        `${seen.height} px, footer at ${seen.footer.bottom}`,
      );
      // The join's rows: one line each, the name, its size and Remove.
      for (const row of seen.files)
        assert.ok(Math.abs(row.last - row.first) < 8, 'a file row wraps');
      if (w.width >= 1100) {
        // The split takes the width, the join under it: no empty column beside the list.
        assert.ok(seen.split.right - seen.split.left > 1000, 'the split is not full width');
        assert.ok(seen.join.top >= seen.split.bottom, 'the join is not under the split');
        // Two columns, filled down the first: part 28 beside part 00, 01 under 00.
        const [p0, p1] = seen.parts;
        const p28 = seen.parts[28];
        assert.ok(Math.abs(p28.top - p0.top) < 2 && p28.left > p0.right, 'not two columns');
        assert.ok(p1.top >= p0.bottom - 1 && Math.abs(p1.left - p0.left) < 2, 'not down first');
        // Each part on one line: its name, size and buttons.
        for (const row of seen.parts)
          assert.ok(Math.abs(row.last - row.first) < 8, 'a part row wraps');
        const [f0] = seen.files;
        assert.ok(
          seen.files.some((f) => Math.abs(f.top - f0.top) < 2 && f.left > f0.right),
          'the files are not in two columns',
        );
        assert.ok(seen.height < 2600, `${seen.height} px`);
      } else {
        // A phone: at most two lines for a part, the name over its size and buttons.
        for (const row of seen.parts)
          assert.ok(row.bottom - row.top < 90, `a part row of ${row.bottom - row.top} px`);
      }
      await noViolations(page, `${w.what}: half copied, a part missing`);
      await bothSchemes(page, `layout-${w.what}`);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
