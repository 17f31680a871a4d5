// axe-core's verdict and the screenshots of a state of the page, in light and in dark.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { shot } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const axeSource = fs.readFileSync(
  createRequire(path.join(root, 'web/package.json')).resolve('axe-core/axe.min.js'),
  'utf8',
);

// No violation in either colour scheme; the page is left in light.
export async function noViolations(page, state) {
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

// Screenshots NAME-light.png and NAME-dark.png.
export async function bothSchemes(page, name) {
  await shot(page, `${name}-light`);
  await page.emulateMedia({ colorScheme: 'dark' });
  await shot(page, `${name}-dark`);
  await page.emulateMedia({ colorScheme: 'light' });
}
