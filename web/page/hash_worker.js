// A worker of the worker's own that hashes the file's slices while the module works on them:
// the SHA-256 runs beside the split rather than after each slice.

import { createSHA256 } from 'hash-wasm';

const hashers = new Map();

onmessage = async ({ data: { id, type, bytes } }) => {
  if (type === 'new') {
    const hasher = createSHA256().then((h) => {
      h.init();
      return h;
    });
    hashers.set(id, hasher);
  } else if (type === 'update') {
    (await hashers.get(id)).update(bytes);
  } else {
    const hasher = hashers.get(id);
    hashers.delete(id);
    postMessage({ id, digest: (await hasher).digest('binary') });
  }
};
