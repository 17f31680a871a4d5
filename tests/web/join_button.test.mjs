// The join's button says what it does and names the file, the name typed in the field
// included; and the other small things stay put: counts in words, no old status during a new
// job, and help one link away.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  download,
  dropFiles,
  launch,
  openOptions,
  openPage,
  sampleBytes,
  scratch,
  tpartsSplit,
} from './support.mjs';
import { noViolations } from './axe.mjs';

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

function writeSample(name, size, seed) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, sampleBytes(size, seed));
  return file;
}

async function joinDropped(page, parts) {
  await dropFiles(page, '#join-drop', parts);
  await page.click('#join-start');
  await page.waitForSelector('#join-status.ok, #join-status.error', { timeout: 60000 });
  return page.textContent('#join-status');
}

describe('the join button', () => {
  test('names the file it gives, and follows the name typed for it', async () => {
    const file = writeSample('report.txt', 200000, 21);
    const parts = [...tpartsSplit(file, 0, '0000')];
    assert.ok(parts.length > 5, `${parts.length} parts`);
    const { context, page, errors } = await openPage(browser);
    const said = await joinDropped(page, parts);
    assert.match(
      said,
      new RegExp(`^The set is sound: ${parts.length} parts joined into report_\\.txt\\.`),
    );
    assert.equal((await page.textContent('#join-download')).trim(), 'Download report_.txt');
    // Its name is its text: no other label for a screen reader to say instead.
    assert.equal(await page.getAttribute('#join-download', 'aria-label'), null);
    await page.fill('#join-rename', 'report.txt');
    assert.equal(await page.textContent('#join-download'), 'Download report.txt');
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'report.txt');
    assert.deepEqual(rebuilt.bytes, new Uint8Array(fs.readFileSync(file)));
    // An emptied field gives the parts' name back, on the button too.
    await page.fill('#join-rename', '');
    assert.equal(await page.textContent('#join-download'), 'Download report_.txt');
    await noViolations(page, 'join result, the button naming the file');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('with the checksum file, names the original', async () => {
    const file = writeSample('notes.md', 50000, 22);
    const { context, page } = await openPage(browser);
    await page.setInputFiles('#split-file', file);
    await page.click('#split-start');
    await page.waitForSelector('#split-status.ok');
    const zip = await download(page, () => page.click('#download-all'));
    await joinDropped(page, [[zip.name, zip.bytes]]);
    assert.equal(await page.textContent('#join-download'), 'Download notes.md');
    await context.close();
  });
});

describe('small things', () => {
  test('a set of one part says so in words', async () => {
    const file = writeSample('one.txt', 2000, 23);
    const { context, page } = await openPage(browser);
    await page.setInputFiles('#split-file', file);
    await openOptions(page);
    await page.setChecked('#checksum', false);
    await page.click('#split-start');
    await page.waitForSelector('#split-status.ok');
    assert.match(await page.textContent('#split-status'), /^1 part of up to 30,000 characters/);
    await download(page, () => page.click('#download-all'));
    assert.equal(await page.textContent('#split-status'), 'one_txt.zip holds the one file.');
    await context.close();
  });

  test('a new job takes away what the last one said', async () => {
    const file = writeSample('twice.txt', 4 << 20, 24);
    const { context, page } = await openPage(browser);
    await joinDropped(page, [['stray.bin', Buffer.from('nothing')]]);
    assert.equal(await page.getAttribute('#join-status', 'class'), 'status error');
    // Each time the progress bar shows, what both sections say then.
    await page.evaluate(() => {
      window.seen = [];
      const work = document.getElementById('work');
      new MutationObserver(() => {
        if (!work.hidden)
          window.seen.push(
            ['split-status', 'join-status'].map((id) => document.getElementById(id).textContent),
          );
      }).observe(work, { attributes: true, attributeFilter: ['hidden'] });
    });
    await page.setInputFiles('#split-file', file);
    await page.click('#split-start');
    await page.waitForSelector('#split-status.ok', { timeout: 60000 });
    const seen = await page.evaluate(() => window.seen);
    assert.ok(seen.length > 0);
    for (const said of seen) assert.deepEqual(said, ['', '']);
    await context.close();
  });

  test('help is one link away, and has no violation open', async () => {
    const { context, page } = await openPage(browser);
    assert.equal(await page.evaluate(() => document.getElementById('help').open), false);
    await page.click('#help-link');
    assert.equal(await page.evaluate(() => document.getElementById('help').open), true);
    assert.match(await page.textContent('#help'), /Copy next part/);
    await noViolations(page, 'help open');
    await context.close();
  });
});
