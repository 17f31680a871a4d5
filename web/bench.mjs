// The module's speed in Node (the same V8 as Chromium), in memory: the fit check, the split
// (also with 10% recovery parts coded beside it, their SHA-256 values left out) and the join
// of random bytes, on each code path the module has.
//   node web/bench.mjs build/web/web/textparts_node.js [MiB]

import { createRequire } from 'node:module';
import path from 'node:path';
import { loadEngine } from './page/engine.js';

const [modulePath, mib = '64'] = process.argv.slice(2);
const createTextparts = createRequire(import.meta.url)(path.resolve(modulePath));
const size = Number(mib) << 20;

const input = new Uint8Array(size);
let x = 0x9e3779b9;
for (let i = 0; i < size; i++) {
  x ^= x << 13;
  x ^= x >>> 17;
  x ^= x << 5;
  input[i] = x & 0xff;
}

function memorySource(files) {
  let bytes = null;
  let at = 0;
  return {
    open(nameBytes) {
      bytes = files.get(new TextDecoder().decode(nameBytes)) || null;
      at = 0;
      return bytes !== null;
    },
    read(capacity) {
      const n = Math.min(capacity, bytes.length - at);
      at += n;
      return bytes.subarray(at - n, at);
    },
  };
}

function collect() {
  const files = new Map();
  let current = null;
  return {
    files,
    open(index, nameBytes) {
      current = { name: new TextDecoder().decode(nameBytes), pieces: [] };
      files.set(current.name, current);
    },
    write(view) {
      current.pieces.push(view.slice());
    },
  };
}

const joined = (pieces) => {
  const out = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};

const rate = (ms) => `${(size / 1e6 / (ms / 1000)).toFixed(0)} MB/s`;

for (const codePath of ['simple', 'sse2']) {
  const engine = await loadEngine(createTextparts);
  engine.forceCodePath(codePath);
  const source = memorySource(new Map([['', input]]));
  let t = performance.now();
  const plan = await engine.plan(source, 'bench.bin', 0, engine.maxParts());
  const planMs = performance.now() - t;

  const sink = collect();
  t = performance.now();
  await engine.split(
    source,
    sink,
    'bench.bin',
    plan.partSize,
    engine.maxParts(),
    new TextEncoder().encode('0000'),
  );
  const splitMs = performance.now() - t;

  const codeBytes = new TextEncoder().encode('0000');
  await engine.recoveryPlan('10%', 'bench.bin', codeBytes, plan.partSize, plan.parts);
  t = performance.now();
  await engine.split(
    source,
    { open() {}, write() {} },
    'bench.bin',
    plan.partSize,
    engine.maxParts(),
    codeBytes,
  );
  const written = await engine.recoveryWrite(
    { open() {}, write() {} },
    'bench.bin',
    new Uint8Array(32 * plan.parts),
    new Uint8Array(32),
    size,
  );
  const recoveryMs = performance.now() - t;

  const parts = new Map([...sink.files].map(([name, f]) => [name, joined(f.pieces)]));
  const out = collect();
  t = performance.now();
  const result = await engine.join(memorySource(parts), out, [...parts.keys()]);
  const joinMs = performance.now() - t;
  const same =
    result.ok && joined(out.files.values().next().value.pieces).every((b, i) => b === input[i]);
  console.log(
    `${codePath.padEnd(6)} ${mib} MiB: fit check ${rate(planMs)}, split ${rate(splitMs)}, with ${written.parts} recovery parts ${rate(recoveryMs)}, join ${rate(joinMs)}${same ? '' : '  (JOIN DIFFERS)'}`,
  );
}
