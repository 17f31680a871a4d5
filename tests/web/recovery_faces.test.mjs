// The page's build of the recovery code, on ISA-L's portable sources in WebAssembly, against
// the Linux build's on the library's vector paths: the recovery parts of the fixed sets of
// tests/cross/recovery_faces.cpp byte for byte, and each rebuilding lost data parts from the
// other's recovery parts.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { scratch } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const linux = path.join(root, 'build/release/tests/cross/recovery_faces');
const wasm = path.join(root, 'build/web/tests/cross/recovery_faces.js');

let dir;
before(() => {
  dir = scratch();
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

function run(face, command, where) {
  const [program, args] =
    face === 'wasm' ? [process.execPath, [wasm, command, where]] : [linux, [command, where]];
  const result = spawnSync(program, args, { encoding: 'utf8' });
  assert.equal(result.status, 0, `${face} ${command} ${where}:\n${result.stderr}`);
  return result.stdout;
}

test('the page makes the recovery parts Linux makes, and each rebuilds from the other', () => {
  const linuxParts = path.join(dir, 'linux');
  const wasmParts = path.join(dir, 'wasm');
  fs.mkdirSync(linuxParts);
  fs.mkdirSync(wasmParts);
  run('linux', 'write', linuxParts);
  run('wasm', 'write', wasmParts);
  const names = fs.readdirSync(linuxParts).sort();
  assert.deepEqual(fs.readdirSync(wasmParts).sort(), names);
  assert.ok(names.length > 50, `only ${names.length} recovery parts`);
  for (const name of names) {
    assert.ok(
      fs
        .readFileSync(path.join(wasmParts, name))
        .equals(fs.readFileSync(path.join(linuxParts, name))),
      `${name} differs`,
    );
  }
  // Each checks the other's byte for byte again and rebuilds from them.
  const said = run('wasm', 'check', linuxParts) + run('linux', 'check', wasmParts);
  assert.match(said, /set 5: 40 data parts, 60 recovery parts, rebuilds up to 17; 9 rebuilt/);
});
