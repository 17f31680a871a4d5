// SHA-256 over a file taken in pieces, in WebAssembly (hash-wasm), in a worker of its own so
// that it runs beside the module's work; the split then takes as long as the hash alone
// (bench/README.md, "The page's checksum", has the figures and what else was tried).
// The pieces go over in batches; while more than four are on their way, `update` answers a
// promise to wait for, so that a hash slower than the module holds it back rather than
// letting the batches pile up.

/* global HASH_WORKER_SOURCE */
import { createSHA256 } from 'hash-wasm';

const kBatch = 4 << 20;
const kBatchesAhead = 4;

let hashWorker = null;
let nextId = 0;
const answers = new Map(); // id -> what the hash worker's next answer for it settles

function startHashWorker() {
  try {
    const url = URL.createObjectURL(new Blob([HASH_WORKER_SOURCE], { type: 'text/javascript' }));
    const started = new Worker(url);
    started.onmessage = ({ data }) => answers.get(data.id)(data);
    return started;
  } catch {
    return null; // no workers within workers: hash here
  }
}

class WorkerHash {
  constructor(worker) {
    this.worker = worker;
    this.id = nextId++;
    this.batch = new Uint8Array(kBatch);
    this.free = []; // batches back from the worker
    this.used = 0;
    this.onWay = 0;
    this.caughtUp = null; // resolves when the worker is back within kBatchesAhead
    this.finished = null;
    answers.set(this.id, (data) => this.answered(data));
    worker.postMessage({ id: this.id, type: 'new' });
  }
  answered({ digest, buffer, dropped }) {
    if (dropped) {
      answers.delete(this.id);
      return;
    }
    if (digest) {
      answers.delete(this.id);
      this.finished(digest);
      return;
    }
    this.onWay--;
    if (buffer.byteLength === kBatch) this.free.push(new Uint8Array(buffer));
    if (this.onWay <= kBatchesAhead && this.caughtUp) {
      const resolve = this.caughtUp;
      this.caughtUp = null;
      resolve();
    }
  }
  send() {
    if (this.used === 0) return;
    const batch = this.used === kBatch ? this.batch : this.batch.slice(0, this.used);
    this.worker.postMessage({ id: this.id, type: 'update', bytes: batch }, [batch.buffer]);
    this.onWay++;
    this.batch = this.free.pop() || new Uint8Array(kBatch);
    this.used = 0;
  }
  update(bytes) {
    let from = 0;
    while (from < bytes.length) {
      const n = Math.min(bytes.length - from, kBatch - this.used);
      this.batch.set(bytes.subarray(from, from + n), this.used);
      this.used += n;
      from += n;
      if (this.used === kBatch) this.send();
    }
    if (this.onWay <= kBatchesAhead) return undefined;
    // One wait at a time, answered to every write until the worker catches up.
    this.waiting ??= new Promise((resolve) => (this.caughtUp = resolve)).finally(
      () => (this.waiting = undefined),
    );
    return this.waiting;
  }
  // The hash is not wanted after all: the hash worker lets it go.
  discard() {
    this.worker.postMessage({ id: this.id, type: 'drop' });
  }
  digest() {
    this.send();
    return new Promise((resolve) => {
      this.finished = resolve;
      this.worker.postMessage({ id: this.id, type: 'digest' });
    });
  }
}

// A hash that takes pieces (`update`, which may answer a promise to wait for) and answers its
// 32 bytes (`digest`, a promise), or is let go unfinished (`discard`).
export async function newSha256() {
  if (hashWorker === null && typeof Worker === 'function') hashWorker = startHashWorker();
  if (hashWorker !== null) return new WorkerHash(hashWorker);
  const hasher = await createSHA256();
  hasher.init();
  return {
    update: (bytes) => void hasher.update(bytes),
    digest: async () => hasher.digest('binary'),
    discard: () => {},
  };
}
