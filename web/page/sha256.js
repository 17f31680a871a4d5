// SHA-256 over a file taken in pieces, in WebAssembly (hash-wasm): several times the speed of
// a hash in JavaScript, so that the checksum costs little beside the split itself.

import { createSHA256 } from 'hash-wasm';

// A hash that takes pieces (`update`) and answers its 32 bytes (`digest`).
export async function newSha256() {
  const hasher = await createSHA256();
  hasher.init();
  return {
    update: (bytes) => hasher.update(bytes),
    digest: () => hasher.digest('binary'),
  };
}
