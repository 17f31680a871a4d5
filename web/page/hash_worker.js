// A worker of the worker's own that hashes the file's bytes while the module works on them:
// the SHA-256 runs beside the split rather than after each slice. Each batch is answered with
// its buffer, so that the sender knows how many are on their way and fills them again.

import { createSHA256 } from 'hash-wasm';

const hashers = new Map();

onmessage = async ({ data: { id, type, bytes } }) => {
  if (type === 'new') {
    hashers.set(
      id,
      createSHA256().then((h) => {
        h.init();
        return h;
      }),
    );
  } else if (type === 'update') {
    (await hashers.get(id)).update(bytes);
    // The batch goes back to be filled again: no new memory for each one.
    postMessage({ id, buffer: bytes.buffer }, [bytes.buffer]);
  } else if (type === 'drop') {
    // A hash no one will finish: it goes, and the sender hears when nothing more comes.
    hashers.delete(id);
    postMessage({ id, dropped: true });
  } else {
    const hasher = hashers.get(id);
    hashers.delete(id);
    postMessage({ id, digest: (await hasher).digest('binary') });
  }
};
