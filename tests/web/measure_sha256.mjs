// SHA-256 over MiB of random bytes in 4 MiB updates, in Node (the V8 of Chromium): the page's
// hash-wasm, OpenSSL through node:crypto, and each Emscripten build of nettle's SHA-256 named
// (bench/web-sha256.sh makes them), their runs taking turns for five rounds; each digest
// checked against node:crypto's. Not a test; bench/README.md has its figures.
//   node tests/web/measure_sha256.mjs [MiB [NETTLE_MODULE.js ...]]

import { createHash, randomFillSync } from 'node:crypto';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const { createSHA256 } = require('../../web/node_modules/hash-wasm');

const mib = Number(process.argv[2] || 256);
const kUpdate = 4 << 20;
const block = randomFillSync(new Uint8Array(kUpdate));
const updates = (mib << 20) / kUpdate;

// Each hash as { name, start() -> { update(bytes), hex() } }.
const hashes = [
  {
    name: 'hash-wasm 4.13.0',
    start: async () => {
      const hasher = await createSHA256();
      hasher.init();
      return { update: (bytes) => hasher.update(bytes), hex: () => hasher.digest('hex') };
    },
  },
  {
    name: 'node:crypto (OpenSSL, native)',
    start: async () => {
      const hasher = createHash('sha256');
      return { update: (bytes) => hasher.update(bytes), hex: () => hasher.digest('hex') };
    },
  },
];
for (const file of process.argv.slice(3)) {
  // One context and buffer for every round: struct sha256_ctx is 108 bytes.
  const ready = require(path.resolve(file))().then((m) => ({
    m,
    context: m._malloc(128),
    input: m._malloc(kUpdate),
    digest: m._malloc(32),
  }));
  hashes.push({
    name: path.basename(file, '.js'),
    start: async () => {
      const { m, context, input, digest } = await ready;
      m._nettle_sha256_init(context);
      return {
        update: (bytes) => {
          m.HEAPU8.set(bytes, input);
          m._nettle_sha256_update(context, bytes.length, input);
        },
        hex: () => {
          m._nettle_sha256_digest(context, 32, digest);
          return Buffer.from(m.HEAPU8.subarray(digest, digest + 32)).toString('hex');
        },
      };
    },
  });
}

const expected = createHash('sha256');
for (let i = 0; i < updates; i++) expected.update(block);
const want = expected.digest('hex');

const rates = new Map(hashes.map((h) => [h.name, []]));
for (let round = 0; round < 5; round++) {
  for (const { name, start } of hashes) {
    const hash = await start();
    const began = performance.now();
    for (let i = 0; i < updates; i++) hash.update(block);
    const hex = hash.hex();
    const seconds = (performance.now() - began) / 1000;
    if (hex !== want) throw new Error(`${name}: wrong digest ${hex}`);
    rates.get(name).push((mib * 1.048576) / seconds);
  }
}
for (const [name, list] of rates) {
  const sorted = list.sort((a, b) => a - b);
  console.log(
    `${name}: ${sorted[0].toFixed(0)}–${sorted.at(-1).toFixed(0)} MB/s, median ${sorted[2].toFixed(0)}`,
  );
}
