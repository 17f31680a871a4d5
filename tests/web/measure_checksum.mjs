// What the checksum costs the page's split: one file of random bytes split through the
// controls (Automatic, the fit check included) with the checksum and without, each timed in
// the page from the click to the answer, the best of three. Not a test; bench/README.md has
// its figures.
//   node tests/web/measure_checksum.mjs [MiB]

import { randomFillSync } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openOptions, openPage, scratch } from './support.mjs';

const mib = Number(process.argv[2] || 256);
const dir = scratch();
const file = path.join(dir, 'random.bin');
const block = Buffer.alloc(1 << 20);
const fd = fs.openSync(file, 'w');
for (let i = 0; i < mib; i++) fs.writeSync(fd, randomFillSync(block));
fs.closeSync(fd);

const browser = await launch();
try {
  const best = {};
  for (let round = 0; round < 3; round++) {
    for (const checksum of [true, false]) {
      const { context, page } = await openPage(browser);
      await page.setInputFiles('#split-file', file);
      if (await page.$('#options')) await openOptions(page); // an older page shows them all
      await page.setChecked('#checksum', checksum);
      const began = Date.now();
      await page.click('#split-start');
      await page.waitForSelector('#split-status.ok, #split-status.error', { timeout: 300000 });
      const seconds = (Date.now() - began) / 1000;
      const said = await page.textContent('#split-status');
      if (!/^\d+ parts? of up to/.test(said)) throw new Error(said);
      const key = checksum ? 'with the checksum' : 'without';
      best[key] = Math.min(best[key] ?? Infinity, seconds);
      await context.close();
    }
  }
  const ratio = best['with the checksum'] / best.without;
  for (const [key, seconds] of Object.entries(best))
    console.log(`${mib} MiB split ${key}: ${seconds.toFixed(2)} s`);
  console.log(`the checksum costs ${ratio.toFixed(2)}x the split without it`);
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
