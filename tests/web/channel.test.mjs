// The page's join of parts as channels leave them, read as tparts reads them: part files
// saved again as UTF-8 (from Latin-1 and through Shift JIS), pasted text with spaces, tabs,
// non-breaking spaces and indented lines, and a part that is neither, named with the cause.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  download,
  dropFiles,
  latin1,
  launch,
  openPage,
  randomBytes,
  scratch,
  textpartsSplit,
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

async function finished(page) {
  await page.waitForSelector('#join-status.ok, #join-status.error', { timeout: 60000 });
  return page.textContent('#join-status');
}

// A part's bytes as a channel that took them for ISO 8859-1 stores them: UTF-8.
function latin1ToUtf8(bytes) {
  return new Uint8Array(Buffer.from(latin1(bytes), 'utf8'));
}

// The same through Shift JIS, where 0xA1-0xDF are the half-width katakana U+FF61-U+FF9F.
function katakanaToUtf8(bytes) {
  const text = [...bytes]
    .map((b) => String.fromCharCode(b >= 0xa1 && b <= 0xdf ? b + 0xfec0 : b))
    .join('');
  return new Uint8Array(Buffer.from(text, 'utf8'));
}

describe('parts through a channel', () => {
  let original;
  let parts;
  before(() => {
    const file = path.join(dir, 'report.txt');
    fs.writeFileSync(file, randomBytes(100000, 31));
    original = new Uint8Array(fs.readFileSync(file));
    parts = textpartsSplit(file, 0, 'Q9!x');
  });

  for (const [what, encode] of [
    ['Latin-1', latin1ToUtf8],
    ['Shift JIS', katakanaToUtf8],
  ]) {
    test(`dropped part files saved again as UTF-8 from ${what} give the file back`, async () => {
      const { context, page } = await openPage(browser);
      // Parts 01 and 03 went through the channel; the others stand as they were.
      const dropped = [...parts].map(([name, bytes], i) => [
        name,
        i === 1 || i === 3 ? encode(bytes) : bytes,
      ]);
      assert.notDeepEqual(dropped[1][1], parts.get(dropped[1][0]));
      await dropFiles(page, '#join-drop', dropped);
      await page.click('#join-start');
      assert.match(await finished(page), /^The set is sound: \d+ parts joined into report_\.txt/);
      const rebuilt = await download(page, () => page.click('#join-download'));
      assert.deepEqual(rebuilt.bytes, original);
      await context.close();
    });
  }

  test('pasted text with spaces, tabs, non-breaking spaces and indents gives the file back', async () => {
    // Lines of 60 as a mail client quotes them: indented, with blanks behind.
    const text = [...parts.values()]
      .map(latin1)
      .join('')
      .replace(/.{1,60}/gs, (line) => `    ${line} \t\u00a0 \r\n`);
    assert.match(text, / \t\u00a0/);
    const { context, page } = await openPage(browser);
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await page.focus('#join-text');
    await page.keyboard.press('Control+V');
    await page.click('#join-start');
    assert.match(await finished(page), /^The set is sound/);
    const rebuilt = await download(page, () => page.click('#join-download'));
    assert.equal(rebuilt.name, 'report_.txt');
    assert.deepEqual(rebuilt.bytes, original);
    await context.close();
  });

  test('a part that is neither names the byte, the cause and the fix', async () => {
    const { context, page } = await openPage(browser);
    // A part read as UTF-8 that holds a byte as it stands.
    const name = [...parts.keys()][2];
    const text = latin1ToUtf8(parts.get(name));
    // Between two characters, once the part has shown it is UTF-8: 0x95 there is none.
    let at = 500;
    while (text[at - 1] >= 0x80 || (text[at] >= 0x80 && text[at] < 0xc0)) at++;
    const changed = new Uint8Array([...text.slice(0, at), 0x95, ...text.slice(at)]);
    assert.ok(text.slice(0, at).some((b) => b === 0xc3));
    await dropFiles(
      page,
      '#join-drop',
      [...parts].map(([n, bytes]) => [n, n === name ? changed : bytes]),
    );
    await page.click('#join-start');
    assert.equal(
      await finished(page),
      `${name} at byte ${at} holds 0x95, which no part holds: the part was changed on the way. Get it again. It looks like a part saved in another character set: save it again as Latin-1 or as UTF-8.`,
    );
    assert.equal(await page.isVisible('#join-download'), false);
    await context.close();
  });
});
