// The page's paste box in headless Chromium: parts pasted as people paste them (labels,
// quoted-reply marks, blank lines, one unbroken run) give the file byte for byte, and the page
// says how many parts it found in the text, or that the text does not show it.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  download,
  latin1,
  launch,
  openPage,
  randomBytes,
  scratch,
  textpartsSplit,
} from './support.mjs';

let browser;
let dir;
let original;
let parts; // the part texts in order
before(async () => {
  browser = await launch();
  dir = scratch();
  // Nine parts of 30000 characters.
  const file = path.join(dir, 'notes.bin');
  fs.writeFileSync(file, randomBytes(190000, 33));
  original = new Uint8Array(fs.readFileSync(file));
  const set = textpartsSplit(file, 0, 'P4st');
  parts = [...set.keys()].sort().map((name) => [name, latin1(set.get(name))]);
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

async function finished(page) {
  await page.waitForSelector('#join-status.ok, #join-status.error', { timeout: 60000 });
  return page.textContent('#join-status');
}

// A reply that quotes the parts: a label before each, its lines wrapped at 76 with a trailing
// space, a quoted blank line after it.
function quotedReply() {
  let text = 'On Monday, Ann wrote:\n> Here are the parts.\n>\n';
  parts.forEach(([name, part], n) => {
    text += `> Part ${n + 1} of ${parts.length}: ${name}\n`;
    for (let at = 0; at < part.length; at += 76) text += `> ${part.slice(at, at + 76)} \n`;
    text += '>\n';
  });
  return `${text}\nThanks!\n-- \nBob\n`;
}

const notCounted =
  'the pasted text (it does not show where one part ends and the next begins, so its parts were not counted)';

describe('paste', () => {
  const cases = [
    {
      what: 'a quoted reply with labels and "> " marks',
      text: quotedReply,
      said: () => `${parts.length} parts found in the pasted text`,
    },
    {
      what: 'parts with their names between them and blank lines',
      text: () => parts.map(([name, part]) => `${name}:\n${part}\n\n`).join(''),
      said: () => `${parts.length} parts found in the pasted text`,
    },
    {
      what: 'parts one per line',
      text: () => parts.map(([, part]) => `${part}\r\n`).join(''),
      said: () => `${parts.length} parts found in the pasted text`,
    },
    {
      what: 'one unbroken run',
      text: () => parts.map(([, part]) => part).join(''),
      said: () => notCounted,
    },
  ];
  for (const { what, text, said } of cases) {
    test(`${what} gives the file back and the right count`, async () => {
      const { context, page } = await openPage(browser);
      await page.evaluate((t) => navigator.clipboard.writeText(t), text());
      await page.focus('#join-text');
      await page.keyboard.press('Control+V');
      await page.click('#join-start');
      assert.equal(
        await finished(page),
        `The set is sound: ${said()} joined into notes_.bin. No checksum file came with it, so its content could not be confirmed.`,
      );
      const rebuilt = await download(page, () => page.click('#join-download'));
      assert.equal(rebuilt.name, 'notes_.bin');
      assert.deepEqual(rebuilt.bytes, original);
      await context.close();
    });
  }

  test('a part cut short in a paste is named, and no file is offered', async () => {
    const { context, page } = await openPage(browser);
    const text = parts
      .map(([, part], n) => (n === 3 ? part.slice(0, part.length - 4) : part))
      .join('\n\n');
    await page.fill('#join-text', text);
    await page.click('#join-start');
    assert.equal(
      await finished(page),
      'part 03 of the text is cut short: it holds 29,996 characters where the other parts before the last hold 30,000. Get it again.',
    );
    assert.equal(await page.isHidden('#join-result'), true);
    await context.close();
  });

  test('a paste without part 00 says so', async () => {
    const { context, page } = await openPage(browser);
    await page.fill(
      '#join-text',
      parts
        .slice(1)
        .map(([, part]) => part)
        .join('\n\n'),
    );
    await page.click('#join-start');
    assert.equal(
      await finished(page),
      "The text holds no part 00: nothing in it begins as a set's first part does (ZQWK). Paste every part, part 00 first.",
    );
    await context.close();
  });
});
