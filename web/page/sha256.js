// SHA-256 over a file taken in pieces, in WebAssembly (hash-wasm), in a worker of its own so
// that it runs beside the module's work: the checksum then costs little beside the split.

/* global HASH_WORKER_SOURCE */
import { createSHA256 } from 'hash-wasm';

let hashWorker = null;
let nextId = 0;
const digests = new Map();

function startHashWorker() {
  try {
    const url = URL.createObjectURL(new Blob([HASH_WORKER_SOURCE], { type: 'text/javascript' }));
    const started = new Worker(url);
    started.onmessage = ({ data: { id, digest } }) => {
      digests.get(id)(digest);
      digests.delete(id);
    };
    return started;
  } catch {
    return null; // no workers within workers: hash here
  }
}

// A hash that takes pieces (`update`) and answers its 32 bytes (`digest`, a promise).
export async function newSha256() {
  if (hashWorker === null && typeof Worker === 'function') hashWorker = startHashWorker();
  if (hashWorker === null) {
    const hasher = await createSHA256();
    hasher.init();
    return { update: (bytes) => hasher.update(bytes), digest: async () => hasher.digest('binary') };
  }
  const id = nextId++;
  const worker = hashWorker;
  worker.postMessage({ id, type: 'new' });
  return {
    // A copy, moved over rather than copied again: the slice itself goes on to the module.
    update: (bytes) => {
      const copy = bytes.slice();
      worker.postMessage({ id, type: 'update', bytes: copy }, [copy.buffer]);
    },
    digest: () =>
      new Promise((resolve) => {
        digests.set(id, resolve);
        worker.postMessage({ id, type: 'digest' });
      }),
  };
}
