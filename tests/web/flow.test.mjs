// The page as a person uses it: the copy flow of a split, where focus goes, the options
// disclosure, the join list by set, zips and drops, the name field. Every state shown is
// checked with axe-core and kept as a screenshot in build/web-screenshots/.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import {
  download,
  dropFiles,
  latin1,
  launch,
  openOptions,
  openPage,
  sampleBytes,
  scratch,
  shot,
  tpartsSplit,
} from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const axeSource = fs.readFileSync(
  createRequire(path.join(root, 'web/package.json')).resolve('axe-core/axe.min.js'),
  'utf8',
);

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

// axe-core's verdict on the page as it stands, in light and in dark: no violation.
async function noViolations(page, state) {
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    if (!(await page.evaluate(() => 'axe' in window)))
      await page.addScriptTag({ content: axeSource });
    const found = await page.evaluate(async () => {
      const result = await window.axe.run(document);
      return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
    });
    assert.deepEqual(found, [], `${state} (${scheme})`);
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

async function both(page, name) {
  await shot(page, `${name}-light`);
  await page.emulateMedia({ colorScheme: 'dark' });
  await shot(page, `${name}-dark`);
  await page.emulateMedia({ colorScheme: 'light' });
}

async function split(page, file, level = 0) {
  await page.setInputFiles('#split-file', file);
  await openOptions(page);
  await page.selectOption('#size-level', String(level));
  await page.setChecked('#checksum', false);
  await page.click('#options > summary');
  await page.click('#split-start');
  await page.waitForSelector('#split-status.ok, #split-status.error', {
    timeout: 60000,
  });
}

const active = (page) => page.evaluate(() => document.activeElement.id);

describe('split: the copy flow', () => {
  test('Copy next part copies the parts in order through the real clipboard, marking each', async () => {
    const file = writeSample('notes.txt', 400000, 3);
    const expected = [...tpartsSplit(file, 0, '0000')];
    assert.ok(expected.length >= 6, `${expected.length} parts`);
    const { context, page } = await openPage(browser);
    await split(page, file);
    assert.equal(await page.textContent('#copy-count'), `0 of ${expected.length} copied`);
    const half = Math.floor(expected.length / 2);
    for (let i = 0; i < half; i++) {
      // The button and the keyboard shortcut by turns.
      if (i % 2 === 0) await page.click('#copy-next');
      else await page.keyboard.press('Alt+N');
      await page.waitForFunction(
        (n) => document.getElementById('copy-count').textContent.startsWith(`${n} of`),
        i + 1,
      );
      const [name, bytes] = expected[i];
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), latin1(bytes), name);
      const row = page.locator('#part-list li').nth(i);
      assert.equal(await row.getAttribute('class'), 'copied');
      assert.equal(await row.locator('.mark').textContent(), '✓ copied');
    }
    // The last one pressed says so on the button itself.
    assert.equal(
      await page
        .locator('#part-list li')
        .nth(half - 1)
        .locator('button')
        .first()
        .textContent(),
      'Copied',
    );
    assert.equal(await page.textContent('#copy-count'), `${half} of ${expected.length} copied`);
    assert.equal(
      await page.getAttribute('#copy-next', 'aria-label'),
      `Copy next part, ${expected[half][0]}`,
    );
    // A part copied out of turn is skipped by Copy next part.
    await page.click(`button[aria-label="Copy ${expected[half + 1][0]}"]`);
    await page.waitForSelector('#part-list li:nth-child(' + (half + 2) + ').copied');
    await page.click('#copy-next');
    await page.waitForSelector('#part-list li:nth-child(' + (half + 1) + ').copied');
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      latin1(expected[half][1]),
    );
    await noViolations(page, 'split with parts copied');
    await both(page, 'flow-split-half-copied');
    await context.close();
  });

  test("where the clipboard is blocked, the part's text is shown selected", async () => {
    const file = writeSample('blocked.txt', 60000, 17);
    const [name, bytes] = [...tpartsSplit(file, 0, '0000')][0];
    const { context, page } = await openPage(browser, {
      init: () => {
        navigator.clipboard.writeText = () => Promise.reject(new Error('blocked'));
        document.execCommand = () => false;
      },
    });
    await split(page, file);
    await page.click(`button[aria-label="Copy ${name}"]`);
    await page.waitForSelector('#split-status.error');
    const area = page.locator('#part-list li').first().locator('textarea');
    assert.equal(await area.inputValue(), latin1(bytes));
    const selected = await page.evaluate(() => {
      const a = document.activeElement;
      return (
        a.tagName === 'TEXTAREA' && a.selectionStart === 0 && a.selectionEnd === a.value.length
      );
    });
    assert.equal(selected, true);
    assert.equal(
      await page.textContent('#copy-count'),
      `0 of ${await page.locator('#part-list li').count()} copied`,
    );
    await noViolations(page, 'a part shown where the clipboard is blocked');
    await context.close();
  });

  test('options changed after a split clear the parts, and say why', async () => {
    const file = writeSample('stale.txt', 60000, 4);
    const { context, page } = await openPage(browser);
    await split(page, file);
    assert.ok((await page.locator('#part-list li').count()) > 1);
    await openOptions(page);
    await page.fill('#set-code', 'AB#D');
    assert.equal(await page.locator('#part-list li').count(), 0);
    assert.equal(await page.isVisible('#split-result'), false);
    assert.match(await page.textContent('#split-status'), /options changed/);
    await context.close();
  });

  test('a part dropped on Split is offered to the join', async () => {
    const file = writeSample('report.pdf', 60000, 5);
    const parts = tpartsSplit(file, 0, '0000');
    const [name, bytes] = [...parts][0];
    const { context, page } = await openPage(browser);
    await dropFiles(page, '#split-drop', [[name, bytes]]);
    assert.equal(
      await page.textContent('#split-status > span'),
      `${name} looks like part 00 of a set. Join it instead?`,
    );
    await page.click('#split-status button');
    assert.equal(await page.isDisabled('#split-start'), true);
    assert.equal(await page.textContent('#join-list .name'), name);
    assert.equal(await active(page), 'join-set-title');
    await context.close();
  });
});

describe('focus after each job', () => {
  test('Split, Download all and a failed Join leave focus on their result', async () => {
    const file = writeSample('focus.txt', 60000, 6);
    const { context, page } = await openPage(browser);
    await split(page, file);
    assert.equal(await active(page), 'parts-title');
    await download(page, () => page.click('#download-all'));
    await page.waitForSelector('#split-status.ok >> text=zip holds');
    assert.equal(await active(page), 'download-all');
    await dropFiles(page, '#join-drop', [['stray.txt', Buffer.from('no part here')]]);
    await page.click('#join-start');
    await page.waitForSelector('#join-status.error');
    assert.equal(await active(page), 'join-status');
    await context.close();
  });

  test('the file inputs show one focus ring, on their label', async () => {
    const { context, page } = await openPage(browser);
    await page.focus('#split-file');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    const rings = await page.evaluate(() =>
      [...document.querySelectorAll('#split-drop, #split-drop *')]
        .filter((e) => getComputedStyle(e).outlineStyle !== 'none')
        .map((e) => e.id || e.tagName),
    );
    assert.deepEqual(rings, ['LABEL']);
    await context.close();
  });
});

describe('the options', () => {
  test('open by keyboard, and reach the size, the set code and the checksum', async () => {
    const { context, page } = await openPage(browser);
    assert.equal(await page.isVisible('#size-auto'), false);
    await page.focus('#options > summary');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.getElementById('options').open), true);
    const reached = [];
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      reached.push(await active(page));
    }
    for (const id of ['size-auto', 'set-code', 'checksum']) assert.ok(reached.includes(id), id);
    await noViolations(page, 'options open');
    await both(page, 'flow-options-open');
    await context.close();
  });

  const sizes = [
    { typed: '', said: /is empty/ },
    { typed: '12x', said: /not a number/ },
    { typed: '1.4k5', said: /not a number/ },
    { typed: '1.4567k', said: /whole number/ },
    { typed: '3000M', said: /too large/ },
    { typed: '30', said: /at least 49 characters/ },
  ];
  for (const c of sizes) {
    test(`characters per part "${c.typed}" is refused, tied to its field`, async () => {
      const file = writeSample('size.txt', 5000, 7);
      const { context, page } = await openPage(browser);
      await page.setInputFiles('#split-file', file);
      await openOptions(page);
      await page.fill('#size-chars', c.typed);
      await page.check('#size-chars-choice');
      await page.click('#split-start');
      await page.waitForSelector('#split-status.error');
      assert.match(await page.textContent('#split-status'), c.said);
      assert.equal(await page.getAttribute('#size-chars', 'aria-invalid'), 'true');
      assert.match(await page.getAttribute('#size-chars', 'aria-describedby'), /split-status/);
      assert.equal(await active(page), 'size-chars');
      assert.equal(await page.locator('#part-list li').count(), 0);
      await context.close();
    });
  }

  test("20k and 0.03M are tparts' sizes: the same parts", async () => {
    const file = writeSample('units.bin', 90000, 8);
    const { context, page } = await openPage(browser);
    for (const typed of ['20k', '0.03M']) {
      await page.setInputFiles('#split-file', file);
      await openOptions(page);
      await page.fill('#size-chars', typed);
      await page.setChecked('#checksum', false);
      await page.click('#split-start');
      await page.waitForSelector('#split-status.ok');
      const zip = await download(page, () => page.click('#download-all'));
      const { unzipSync } = await import('./support.mjs');
      const got = unzipSync(zip.bytes);
      const dirOut = scratch();
      const { execFileSync } = await import('node:child_process');
      execFileSync(process.env.TPARTS_EXE || path.join(root, 'build/release/cli/tparts'), [
        'split',
        '-q',
        '--no-checksum',
        '-s',
        typed,
        '-o',
        dirOut,
        file,
      ]);
      const names = fs.readdirSync(dirOut).sort();
      assert.deepEqual(Object.keys(got).sort(), names, typed);
      for (const name of names)
        assert.deepEqual(got[name], new Uint8Array(fs.readFileSync(path.join(dirOut, name))), name);
      fs.rmSync(dirOut, { recursive: true });
    }
    await context.close();
  });

  const codes = [
    { code: '€€€€', said: 'Character 1 of the set code (“€”) is not allowed' },
    { code: 'AB€', said: 'The set code has 3 characters; it needs exactly 4.' },
    { code: 'AB D', said: 'Character 3 of the set code (a space) is not allowed' },
    { code: 'A¡ØÙ', said: 'Character 4 of the set code (“Ù”) is not allowed' },
  ];
  for (const c of codes) {
    test(`the set code "${c.code}" is counted in characters and refused in words`, async () => {
      const { context, page } = await openPage(browser);
      await page.setInputFiles('#split-file', writeSample('code.txt', 5000, 9));
      await openOptions(page);
      await page.fill('#set-code', c.code);
      await page.click('#split-start');
      await page.waitForSelector('#split-status.error');
      assert.ok((await page.textContent('#split-status')).startsWith(c.said));
      assert.equal(await page.getAttribute('#set-code', 'aria-invalid'), 'true');
      await context.close();
    });
  }

  test('a refused set code is tied to its field', async () => {
    const file = writeSample('code.txt', 5000, 9);
    const { context, page } = await openPage(browser);
    await page.setInputFiles('#split-file', file);
    await openOptions(page);
    await page.fill('#set-code', 'a b');
    await page.click('#split-start');
    await page.waitForSelector('#split-status.error');
    assert.equal(await page.getAttribute('#set-code', 'aria-invalid'), 'true');
    assert.equal(
      await page.getAttribute('#set-code', 'aria-describedby'),
      'set-code-help split-status',
    );
    assert.equal(await active(page), 'set-code');
    await context.close();
  });
});

describe('join: a set you can see', () => {
  test('the list says the set, its gaps and strays, and each file can be removed', async () => {
    const file = writeSample('libcrypto.so', 300000, 10);
    const parts = [...tpartsSplit(file, 0, '0000')];
    const other = [...tpartsSplit(writeSample('other.bin', 30000, 11), 0, '0000')];
    const { context, page } = await openPage(browser);
    const without = parts.filter((_, i) => i !== 3);
    await dropFiles(page, '#join-drop', [...without, ['notes.md', Buffer.from('x')]]);
    const last = String(parts.length - 1).padStart(2, '0');
    const summary = () => page.$$eval('#join-summary li', (l) => l.map((n) => n.textContent));
    assert.deepEqual(await summary(), [
      `libcrypto_so: parts 00–02, 04–${last}, 03 missing`,
      'Not named as parts: notes.md (the join reads them all the same)',
    ]);
    assert.equal(await page.locator('#join-list li').count(), without.length + 1);
    await noViolations(page, 'join list with a missing part');
    await both(page, 'flow-join-missing');
    await page.click('button[aria-label="Remove notes.md"]');
    assert.deepEqual(await summary(), [`libcrypto_so: parts 00–02, 04–${last}, 03 missing`]);
    assert.equal(await page.locator('#join-list li').count(), without.length);
    await dropFiles(page, '#join-drop', [parts[3], other[0]]);
    assert.deepEqual(await summary(), [
      `libcrypto_so: parts 00–${last}, no gaps`,
      'other_bin: part 00, no gaps',
      'Files of 2 different sets: a join takes one set at a time.',
    ]);
    await page.click(`button[aria-label="Remove ${other[0][0]}"]`);
    await page.click('#join-start');
    await page.waitForSelector('#join-status.ok');
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.deepEqual(rebuilt.bytes, new Uint8Array(fs.readFileSync(file)));
    await context.close();
  });

  test("the page's own zip dropped back is read as its files", async () => {
    const file = writeSample('back.txt', 90000, 12);
    const { context, page } = await openPage(browser);
    await page.setInputFiles('#split-file', file);
    await page.click('#split-start'); // as the controls come: with the checksum file
    await page.waitForSelector('#split-status.ok');
    const zip = await download(page, () => page.click('#download-all'));
    await dropFiles(page, '#join-drop', [[zip.name, zip.bytes]]);
    assert.match(
      (await page.$$eval('#join-summary li', (l) => l.map((n) => n.textContent))).join('|'),
      /^back_txt: parts 00–\d\d, no gaps\|back_txt\.sha256: checksum file$/,
    );
    await page.click('#join-start');
    await page.waitForSelector('#join-status.ok');
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'back.txt');
    assert.deepEqual(rebuilt.bytes, new Uint8Array(fs.readFileSync(file)));
    assert.equal(await page.isVisible('#join-rename'), false);
    await context.close();
  });

  test('without a checksum file the name can be given, and the page says what would bring it back', async () => {
    const file = writeSample('named.txt', 30000, 13);
    const parts = [...tpartsSplit(file, 0, '0000')];
    const { context, page } = await openPage(browser);
    await dropFiles(page, '#join-drop', parts);
    await page.click('#join-start');
    await page.waitForSelector('#join-status.ok');
    // The name the parts carry, as the status says it, until another is typed.
    const carried = await page.inputValue('#join-rename');
    assert.ok((await page.textContent('#join-status')).includes(`joined into ${carried}.`));
    assert.match(
      await page.textContent('#join-rename-help'),
      /checksum file would bring the original name back/,
    );
    await page.fill('#join-rename', 'named.txt');
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'named.txt');
    assert.deepEqual(rebuilt.bytes, new Uint8Array(fs.readFileSync(file)));
    await noViolations(page, 'join result with the name field');
    await context.close();
  });

  test('files and pasted text at once: the page says the files were used', async () => {
    const file = writeSample('both.txt', 30000, 14);
    const parts = [...tpartsSplit(file, 0, '0000')];
    const { context, page } = await openPage(browser);
    await dropFiles(page, '#join-drop', parts);
    await page.fill('#join-text', 'some text');
    await page.click('#join-start');
    await page.waitForSelector('#join-status.ok');
    assert.match(
      await page.textContent('#join-status'),
      /dropped files were joined; the pasted text was left aside/,
    );
    await context.close();
  });

  test('a file dropped outside the drop zones is taken, and the page stays', async () => {
    const file = writeSample('outside.txt', 30000, 15);
    const parts = [...tpartsSplit(file, 0, '0000')];
    const { context, page } = await openPage(browser);
    const url = page.url();
    const prevented = await page.evaluate(() => {
      const event = new DragEvent('dragover', {
        bubbles: true,
        cancelable: true,
      });
      document.querySelector('header').dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, true);
    await dropFiles(page, 'header h1', parts);
    assert.equal(page.url(), url);
    assert.equal(await page.locator('#join-list li').count(), parts.length);
    await dropFiles(page, 'footer', [['photo.jpg', Buffer.from('jpeg')]]);
    assert.equal(await page.textContent('#split-chosen'), 'photo.jpg, 4 bytes');
    await context.close();
  });
});

describe('small things', () => {
  test('disabled buttons say why, the page has a favicon, and a phone width fits', async () => {
    const { context, page } = await openPage(browser, {
      width: 375,
      height: 800,
    });
    assert.equal(await page.textContent('#split-why'), 'Choose a file first.');
    assert.equal(await page.isVisible('#join-why'), true);
    assert.match(await page.getAttribute('link[rel=icon]', 'href'), /^data:image\/svg\+xml,/);
    const version = /project\(textparts VERSION ([\d.]+)/.exec(
      fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8'),
    )[1];
    assert.match(
      (await page.textContent('footer')).trim(),
      new RegExp(`^textparts ${version}, the page,`),
    );
    const file = writeSample('phone.txt', 60000, 16);
    await split(page, file);
    assert.equal(await page.isVisible('#split-why'), false);
    await page.click('#copy-next');
    await page.waitForSelector('#part-list li.copied');
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= 375, `${wide} px`);
    await noViolations(page, 'phone width');
    await both(page, 'flow-phone');
    await context.close();
  });
});
