// Bundles the page into one self-contained HTML file: the style, the script, the worker and
// the WebAssembly module (inlined by Emscripten) all go into it, so it works from disk.
//   node build.mjs textparts_worker.js OUTPUT.html [VERSION]

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import * as esbuild from 'esbuild';

const [wasmModule, output, version = ''] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const page = (name) => path.join(here, 'page', name);

// The figures the controls show, taken from the module itself.
const createTextparts = createRequire(import.meta.url)(
  wasmModule.replace(/_worker\.js$/, '_node.js'),
);
const m = await createTextparts({ pageIo: {} });
const levels = Array.from({ length: m._tp_size_levels() }, (_, level) =>
  m._tp_level_part_size(level),
);

const common = {
  bundle: true,
  write: false,
  format: 'iife',
  minify: true,
  target: 'chrome100',
  legalComments: 'none',
};
// The hashing worker, started by the worker from its source.
const hashWorker = await esbuild.build({ ...common, entryPoints: [page('hash_worker.js')] });
const worker = await esbuild.build({
  ...common,
  entryPoints: [page('worker.js')],
  alias: { 'textparts-wasm': path.resolve(wasmModule) },
  define: { HASH_WORKER_SOURCE: JSON.stringify(hashWorker.outputFiles[0].text) },
});
const main = await esbuild.build({
  ...common,
  entryPoints: [page('main.js')],
  define: {
    WORKER_SOURCE: JSON.stringify(worker.outputFiles[0].text),
    PAGE_LEVELS: JSON.stringify(levels),
    PAGE_MIN_PART_SIZE: String(m._tp_min_part_size()),
  },
});

const inline = (text) => text.replace(/<\/(script|style)/gi, '<\\/$1');
const html = fs
  .readFileSync(page('index.html'), 'utf8')
  .replace(
    '<!-- style -->',
    () => `<style>${inline(fs.readFileSync(page('style.css'), 'utf8'))}</style>`,
  )
  .replace('<!-- version -->', () => (version ? ` ${version}` : ''))
  .replace('<!-- script -->', () => `<script>${inline(main.outputFiles[0].text)}</script>`);
fs.writeFileSync(output, html);
