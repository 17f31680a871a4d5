// The page's split with recovery parts beside tparts' on one core, in one run: a file of
// random bytes split through the page's controls (Automatic size, Recovery parts on), timed in
// the page from the click to the answer, and `taskset -c 12 tparts split --recovery` of the
// same file in a fresh directory, round after round, beside the page's split of it without
// recovery parts; the medians and their ratio. Not a test; bench/README.md has its figures.
//   node tests/web/measure_recovery_split.mjs [MiB] [recovery] [rounds]

import { execFileSync } from 'node:child_process';
import { randomFillSync } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openOptions, openPage, scratch } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const tparts = process.env.TPARTS_EXE || path.join(root, 'build/release/cli/tparts');
const mib = Number(process.argv[2] || 256);
const recovery = process.argv[3] || '10%';
const rounds = Number(process.argv[4] || 5);

const dir = scratch();
const file = path.join(dir, 'random.bin');
const block = Buffer.alloc(1 << 20);
const fd = fs.openSync(file, 'w');
for (let i = 0; i < mib; i++) fs.writeSync(fd, randomFillSync(block));
fs.closeSync(fd);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// One split by tparts on core 12, in a directory of its own; seconds, and the files it made.
function tpartsRound(round) {
  const work = path.join(dir, `tparts-${round}`);
  fs.mkdirSync(work);
  fs.linkSync(file, path.join(work, 'random.bin'));
  const started = process.hrtime.bigint();
  execFileSync(
    'taskset',
    ['-c', '12', tparts, 'split', '-q', '--recovery', recovery, 'random.bin'],
    {
      cwd: work,
    },
  );
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const made = fs.readdirSync(work).filter((n) => n !== 'random.bin');
  fs.rmSync(work, { recursive: true, force: true });
  return { seconds, made };
}

const browser = await launch();
try {
  const { page } = await openPage(browser);
  await page.setInputFiles('#split-file', file);
  await openOptions(page);
  await page.check('#size-auto');
  await page.setChecked('#recovery', true);
  await page.fill('#recovery-parts', recovery);
  const pageRound = async (withRecovery) => {
    await page.setChecked('#recovery', withRecovery);
    if (withRecovery) await page.fill('#recovery-parts', recovery);
    return page.evaluate(
      () =>
        new Promise((resolve) => {
          const status = document.getElementById('split-status');
          const started = performance.now();
          new MutationObserver((changes, observer) => {
            if (!status.classList.contains('ok') && !status.classList.contains('error')) return;
            observer.disconnect();
            resolve({
              seconds: (performance.now() - started) / 1000,
              ok: status.classList.contains('ok'),
              words: status.textContent,
              listed: document.querySelectorAll('#part-list .name').length,
            });
          }).observe(status, {
            attributes: true,
            childList: true,
            subtree: true,
          });
          document.getElementById('split-start').click();
        }),
    );
  };
  const pageTimes = [];
  const plainTimes = [];
  const tpartsTimes = [];
  for (let round = 0; round < rounds; round++) {
    const plain = await pageRound(false);
    plainTimes.push(plain.seconds);
    const inPage = await pageRound(true);
    if (!inPage.ok) {
      console.log(`the page refused: ${inPage.words}`);
      process.exitCode = 1;
      break;
    }
    const byTparts = tpartsRound(round);
    pageTimes.push(inPage.seconds);
    tpartsTimes.push(byTparts.seconds);
    console.log(
      `round ${round + 1}: page without recovery parts ${plain.seconds.toFixed(2)} s, page ${inPage.seconds.toFixed(2)} s (${inPage.listed} files listed), tparts on one core ${byTparts.seconds.toFixed(2)} s (${byTparts.made.length} files)`,
    );
    if (round === 0) console.log(`  the page: ${inPage.words}`);
  }
  if (pageTimes.length > 0) {
    const p = median(pageTimes);
    const t = median(tpartsTimes);
    console.log(
      `${mib} MiB, --recovery ${recovery}, ${os.cpus()[0].model}, ${os.cpus().length} cores: ` +
        `page without recovery parts median ${median(plainTimes).toFixed(2)} s, ` +
        `page median ${p.toFixed(2)} s, tparts (taskset -c 12) median ${t.toFixed(2)} s, ` +
        `page / tparts ${(p / t).toFixed(2)}`,
    );
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
