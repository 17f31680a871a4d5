// What the checksum costs the page's split: one file of random bytes split through the
// controls (Automatic, the fit check included) with the checksum and without, each timed in
// the page from the click to the answer, the best of five. With several pages (builds to
// compare), their runs take turns, so that a busy moment of the machine falls on all of them
// alike. Not a test; bench/README.md has its figures.
//   node tests/web/measure_checksum.mjs [MiB [PAGE.html ...]]

import { randomFillSync } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openOptions, openPage, pageFile, scratch } from './support.mjs';

const mib = Number(process.argv[2] || 256);
const pages = process.argv.length > 3 ? process.argv.slice(3) : [pageFile];
const dir = scratch();
const file = path.join(dir, 'random.bin');
const block = Buffer.alloc(1 << 20);
const fd = fs.openSync(file, 'w');
for (let i = 0; i < mib; i++) fs.writeSync(fd, randomFillSync(block));
fs.closeSync(fd);

const browser = await launch();
try {
  const best = new Map(pages.map((p) => [p, {}]));
  for (let round = 0; round < 5; round++) {
    for (const page of pages) {
      for (const checksum of [true, false]) {
        const opened = await openPage(browser, { url: pathToFileURL(path.resolve(page)).href });
        const tab = opened.page;
        await tab.setInputFiles('#split-file', file);
        if (await tab.$('#options')) await openOptions(tab); // an older page shows them all
        await tab.setChecked('#checksum', checksum);
        const began = Date.now();
        await tab.click('#split-start');
        await tab.waitForSelector('#split-status.ok, #split-status.error', { timeout: 300000 });
        const seconds = (Date.now() - began) / 1000;
        const said = await tab.textContent('#split-status');
        if (!/^\d+ parts? of up to/.test(said)) throw new Error(said);
        const key = checksum ? 'with the checksum' : 'without';
        const times = best.get(page);
        times[key] = Math.min(times[key] ?? Infinity, seconds);
        await opened.context.close();
      }
    }
  }
  for (const [page, times] of best) {
    const ratio = times['with the checksum'] / times.without;
    console.log(
      `${path.basename(page)}: ${mib} MiB split with the checksum ${times['with the checksum'].toFixed(2)} s, without ${times.without.toFixed(2)} s: ${ratio.toFixed(2)}x`,
    );
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
