// The page's worker: reads the chosen files in slices (File.slice), runs the module's split
// or join over them and posts each finished file back as a Blob. It never holds a whole
// file; the page ends it (terminate) to cancel. A split posts only each part's name, size and
// resume point: a part is made when the page asks for it (makePart, makeZip), so that the
// text of a set is never held.

import createTextparts from 'textparts-wasm';
import { Zip, ZipPassThrough } from 'fflate';
import { createSHA256 } from 'hash-wasm';
import { newSha256 } from './sha256.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { loadEngine, nameOf } from './engine.js';
import { textToBytes } from './text_bytes.js';

const engineReady = loadEngine(createTextparts);

// Bytes of output gathered in memory before they move into a Blob of their own.
const kBlobStep = 16 << 20;

// The bar counts the bytes read, or (`ofOutput`) those written, where their total is known.
let progress = { phase: '', done: 0, total: 0, last: 0, ofOutput: false };
function startPhase(phase, total, ofOutput = false) {
  progress = { phase, done: 0, total, last: 0, ofOutput };
  report(true);
}
function progressed(bytes, ofOutput = false) {
  if (progress.ofOutput !== ofOutput) return;
  progress.done += bytes;
  report(false);
}
function report(force) {
  const now = performance.now();
  if (!force && now - progress.last < 100) return;
  progress.last = now;
  postMessage({
    type: 'progress',
    phase: progress.phase,
    done: progress.done,
    total: progress.total,
  });
}

// A slice of `blob`: its bytes, or null when it can't be read.
function readHere(blob, at, length) {
  const slice = blob.slice(at, Math.min(blob.size, at + length));
  return slice.arrayBuffer().then(
    (buffer) => new Uint8Array(buffer),
    () => null,
  );
}

// The reads run in a worker of their own. A Blob's bytes reach a worker only while its event
// loop turns, and this one is mostly inside the module, so slices read here ahead arrived
// only when the module waited for them: the join of 256 MiB spent over a second waiting.
// The reader's event loop is free, and each slice comes over whole, transferred.
function readerMain() {
  onmessage = ({ data: { id, blob, at, length } }) => {
    blob
      .slice(at, Math.min(blob.size, at + length))
      .arrayBuffer()
      .then(
        (buffer) => postMessage({ id, buffer }, [buffer]),
        () => postMessage({ id, buffer: null }),
      );
  };
}

function startReader() {
  try {
    const url = URL.createObjectURL(new Blob([`(${readerMain})()`], { type: 'text/javascript' }));
    const reader = new Worker(url);
    const waiting = new Map();
    let next = 0;
    reader.onmessage = ({ data: { id, buffer } }) => {
      waiting.get(id)(buffer === null ? null : new Uint8Array(buffer));
      waiting.delete(id);
    };
    return (blob, at, length) =>
      new Promise((resolve) => {
        const id = next++;
        waiting.set(id, resolve);
        reader.postMessage({ id, blob, at, length });
      });
  } catch {
    return readHere; // no workers within workers: read here
  }
}
const readAt = typeof Worker === 'function' ? startReader() : readHere;

// Slices read ahead of the module, so that the next ones are on their way while the module
// works on this one.
const kSlicesAhead = 3;

// One file's slices, read ahead from its start.
class SliceReader {
  constructor(blob, capacity) {
    this.blob = blob;
    this.capacity = capacity;
    this.requested = 0; // where the next read ahead starts
    this.ahead = [];
    this.fill();
  }
  fill() {
    while (this.ahead.length < kSlicesAhead && this.requested < this.blob.size) {
      this.ahead.push(readAt(this.blob, this.requested, this.capacity));
      this.requested += this.capacity;
    }
  }
  next() {
    this.fill();
    return this.ahead.shift();
  }
}

// The page's files by name, read in slices of the size the module asks for. The files the
// module expects to open next are read ahead too, so that no part starts with a wait.
const kFilesAhead = 6;

function blobSource(blobs, onBytes) {
  let blob = null;
  let reader = null;
  const expected = new Map(); // name -> SliceReader, oldest first
  let capacity = 0; // the size of the module's slices, once it has asked for one
  const failed = new Set();
  return {
    failed,
    open(nameBytes) {
      const name = nameOf(nameBytes);
      blob = blobs.get(name) || null;
      reader = expected.get(name) || null;
      expected.delete(name);
      return blob !== null;
    },
    expect(nameBytes) {
      const name = nameOf(nameBytes);
      const next = blobs.get(name);
      if (!next || capacity === 0 || expected.has(name)) return;
      if (expected.size >= kFilesAhead) expected.delete(expected.keys().next().value);
      expected.set(name, new SliceReader(next, capacity));
    },
    async read(length) {
      if (blob === null || cancelled) return new Uint8Array(0);
      capacity = length;
      if (reader === null || reader.capacity !== length) reader = new SliceReader(blob, length);
      const pending = reader.next();
      if (pending === undefined) return new Uint8Array(0);
      let bytes = await pending;
      if (bytes === null) {
        failed.add(blob.name);
        bytes = new Uint8Array(0);
      }
      // A hash that is behind holds the module here until it catches up.
      if (onBytes) await onBytes(bytes);
      progressed(bytes.length);
      return bytes;
    },
  };
}

function textSource(text) {
  let position = 0;
  return {
    failed: new Set(),
    open() {
      position = 0;
      return true;
    },
    read(capacity) {
      if (cancelled) return new Uint8Array(0);
      const bytes = new Uint8Array(capacity);
      const [taken, put] = textToBytes(text, position, bytes);
      position += taken;
      progressed(taken);
      return bytes.subarray(0, put);
    },
  };
}

// A file that could not be read in full makes the answer void, whatever the module said.
function unreadable(source) {
  if (source.failed.size === 0) return null;
  const [name] = source.failed;
  return {
    type: 'done',
    ok: false,
    message: `${name || 'The file'} can't be read any more: was it moved or changed? Choose it again.`,
  };
}

// Gathers the files the module writes; each one goes to `done` as a Blob once complete. Past
// `limit` bytes a file is only counted (and handed to `onBytes`): its Blob is then null.
class FileCollector {
  constructor(done, onBytes, limit = Infinity) {
    this.done = done;
    this.onBytes = onBytes;
    this.limit = limit;
    this.file = null;
  }
  open(index, nameBytes) {
    this.close();
    this.file = {
      index,
      name: nameOf(nameBytes),
      pieces: [],
      blobs: [],
      held: 0,
      size: 0,
      dropped: false,
    };
  }
  write(view) {
    const f = this.file;
    const copy = view.slice();
    if (this.onBytes) this.waiting = this.onBytes(copy) || this.waiting;
    f.size += copy.length;
    if (f.size > this.limit) {
      f.dropped = true;
      f.pieces = [];
      f.blobs = [];
      f.held = 0;
      return;
    }
    f.pieces.push(copy);
    f.held += copy.length;
    if (f.held >= kBlobStep) {
      f.blobs.push(new Blob(f.pieces));
      f.pieces = [];
      f.held = 0;
    }
  }
  // The set's own bytes (a compressed set's .gz stream): what the join's hash takes.
  setBytes(view) {
    // The hash copies what it takes before it answers.
    if (this.onSetBytes) this.waiting = this.onSetBytes(view) || this.waiting;
  }
  // A hash that is behind: the module waits for it.
  behind() {
    const waiting = this.waiting;
    this.waiting = undefined;
    return waiting;
  }
  close() {
    const f = this.file;
    if (f === null) return;
    this.file = null;
    const blob = f.dropped ? null : new Blob([...f.blobs, ...f.pieces]);
    this.done({ index: f.index, name: f.name, size: f.size, blob });
  }
}

// Writes the rebuilt file into a file the person chose (a FileSystemWritableFileStream) as it
// comes, a step at a time. While more than two steps are on their way, the module waits
// (behind()): a long run decodes from a few characters, so the output can outrun any disk.
// Nothing reaches the chosen file before close(); abort() leaves it as it was.
class StreamWriter {
  constructor(writable, onBytes) {
    this.writable = writable;
    this.onBytes = onBytes;
    this.step = null;
    this.free = []; // steps written, to be filled again
    this.used = 0;
    this.size = 0;
    this.inFlight = 0;
    this.queue = Promise.resolve();
    this.failure = null;
  }
  open() {}
  // The set's own bytes (a compressed set's .gz stream), for the hash of the first pass.
  setBytes(view) {
    if (cancelled) return;
    if (this.onBytes) this.hashing = this.onBytes(view) || this.hashing;
  }
  write(view) {
    if (cancelled) return;
    this.size += view.length;
    progressed(view.length, true);
    let from = 0;
    while (from < view.length) {
      if (this.step === null) this.step = this.free.pop() || new Uint8Array(kBlobStep);
      const n = Math.min(view.length - from, kBlobStep - this.used);
      this.step.set(view.subarray(from, from + n), this.used);
      this.used += n;
      from += n;
      if (this.used === kBlobStep) this.send();
    }
  }
  // A promise while more than two steps are on their way; the module waits for it.
  behind() {
    const hashing = this.hashing;
    this.hashing = undefined;
    if (hashing && !cancelled) return hashing;
    return this.inFlight > 2 * kBlobStep && !cancelled ? this.drain() : undefined;
  }
  send() {
    if (this.used === 0) return;
    const step = this.step;
    const length = this.used;
    this.step = null;
    this.used = 0;
    this.inFlight += length;
    this.queue = this.queue
      .then(() => (this.failure ? null : this.writable.write(step.subarray(0, length))))
      .catch((error) => (this.failure ??= error))
      .then(() => {
        this.inFlight -= length;
        this.free.push(step);
      });
  }
  async drain() {
    while (this.inFlight > 2 * kBlobStep) await this.queue;
  }
  // Everything written and the file in place; throws what went wrong, with the file as it was.
  async close() {
    this.send();
    await this.queue;
    if (this.failure) throw this.failure;
    await this.writable.close();
  }
  abort() {
    return this.writable.abort().catch(() => {});
  }
}

// Packs the files the module writes into one zip as they come, its bytes gathered into Blobs
// a step at a time, so that the set's text is never held whole. Entries are stored: the text
// of parts hardly packs any further.
class ZipCollector {
  constructor() {
    this.blobs = [];
    this.pieces = [];
    this.held = 0;
    this.failure = null;
    this.entry = null;
    this.zip = new Zip((error, data) => {
      if (error) this.failure = error;
      else this.keep(data);
    });
  }
  keep(data) {
    this.pieces.push(data);
    this.held += data.length;
    if (this.held >= kBlobStep) {
      this.blobs.push(new Blob(this.pieces));
      this.pieces = [];
      this.held = 0;
    }
  }
  open(index, nameBytes) {
    this.startEntry(nameOf(nameBytes));
  }
  write(view) {
    this.entry.push(view.slice(), false);
  }
  // A file the page holds itself, whole.
  add(name, bytes) {
    this.startEntry(name);
    this.entry.push(bytes, false);
  }
  startEntry(name) {
    this.endEntry();
    this.entry = new ZipPassThrough(name);
    this.zip.add(this.entry);
  }
  endEntry() {
    if (this.entry === null) return;
    this.entry.push(new Uint8Array(0), true);
    this.entry = null;
  }
  end() {
    this.endEntry();
    this.zip.end();
    if (this.failure) throw this.failure;
    return new Blob([...this.blobs, ...this.pieces], { type: 'application/zip' });
  }
}

// The split's sink: counts the characters of each part and keeps none of them.
class PartCounter {
  constructor() {
    this.parts = [];
  }
  open(index, nameBytes) {
    this.parts.push({ index, name: nameOf(nameBytes), size: 0 });
  }
  write(view) {
    this.parts[this.parts.length - 1].size += view.length;
  }
}

// The split's sink with recovery parts: counts each part's characters as PartCounter does,
// and hashes them for the recovery parts' manifest (the module has no SHA-256). A split's
// parts hold no CR, LF or space, so their bytes are the characters the manifest hashes.
class HashingCounter extends PartCounter {
  constructor(hasher) {
    super();
    this.hasher = hasher;
    this.digests = [];
  }
  open(index, nameBytes) {
    this.close();
    super.open(index, nameBytes);
    this.hasher.init();
  }
  write(view) {
    super.write(view);
    this.hasher.update(view);
  }
  close() {
    if (this.parts.length > this.digests.length) this.digests.push(this.hasher.digest('binary'));
  }
  // Every part's SHA-256, 32 bytes each, in part order.
  allDigests() {
    this.close();
    const all = new Uint8Array(32 * this.digests.length);
    this.digests.forEach((digest, i) => all.set(digest, 32 * i));
    return all;
  }
}

function codeBytes(code) {
  const bytes = new Uint8Array(code.length * 4 + 4);
  const [, put] = textToBytes(code, 0, bytes);
  return bytes.subarray(0, put);
}

// The split's fields read by the module before anything is cleared: the size typed in
// characters (null for a level or Automatic) and the set code. Answers the size, or the
// field at fault with its fault's name (size) or the page's sentence (code).
async function checkFields({ sizeText, mostText, code }) {
  const engine = await engineReady;
  const read = sizeText === null ? { size: 0 } : engine.parseSize(sizeText);
  if (read.fault) return postMessage({ type: 'done', ok: false, field: 'size', fault: read.fault });
  const most = engine.parseMostParts(mostText);
  if (most.message)
    return postMessage({ type: 'done', ok: false, message: most.message, field: 'most' });
  const codeProblem = engine.checkCode(code);
  if (codeProblem)
    return postMessage({ type: 'done', ok: false, message: codeProblem, field: 'code' });
  postMessage({ type: 'done', ok: true, partSize: read.size, maxParts: most.parts });
}

async function split({ file, partSize, maxParts, code, checksum, recovery }) {
  const engine = await engineReady;
  const asked = typeof recovery === 'string';
  const codeProblem = engine.checkCode(code) || (asked && engine.recoveryCheck(recovery));
  if (codeProblem) {
    const field = engine.checkCode(code) ? 'code' : 'recovery';
    return postMessage({ type: 'done', ok: false, message: codeProblem, field });
  }
  const files = new Map([['', file]]);
  startPhase('check', file.size);
  // The parts counted alongside the fit check are the set's when the check chose their size.
  const hashed = checksum || asked;
  let hash = hashed ? await newSha256() : null;
  let counter = new PartCounter();
  const checking = blobSource(files, hash && ((b) => hash.update(b)));
  const plan = await engine.planAndSplit(
    checking,
    counter,
    file.name,
    partSize,
    maxParts,
    codeBytes(code),
    file.size,
  );
  if (unreadable(checking) || !plan.fits) hash?.discard();
  if (unreadable(checking)) return postMessage(unreadable(checking));
  if (!plan.fits) {
    return postMessage({ type: 'done', ok: false, message: plan.message, offer: plan.partSize });
  }
  // Recovery parts are planned for the set's number of parts, which only the fit check
  // knows: their split is the pass after it.
  let planned = null;
  if (asked) {
    planned = await engine.recoveryPlan(
      recovery,
      file.name,
      codeBytes(code),
      plan.partSize,
      plan.parts,
    );
    if (planned.message) {
      hash?.discard();
      return postMessage({ type: 'done', ok: false, message: planned.message, field: 'recovery' });
    }
  }
  let result = { ok: true, parts: plan.parts, message: plan.message };
  if (!plan.written || planned) {
    startPhase('split', file.size);
    // The first pass's hash is not the set's: the file is read again.
    hash?.discard();
    hash = hashed ? await newSha256() : null;
    counter = planned ? new HashingCounter(await createSHA256()) : new PartCounter();
    const reading = blobSource(files, hash && ((b) => hash.update(b)));
    result = await engine.split(
      reading,
      counter,
      file.name,
      plan.partSize,
      maxParts,
      codeBytes(code),
    );
    if (unreadable(reading)) return postMessage(unreadable(reading));
    if (!result.ok) return postMessage({ type: 'done', ok: false, message: result.message });
  }
  for (const part of counter.parts) {
    postMessage({ type: 'part', ...part, resume: engine.resumePoint(part.index) });
  }
  const setName = engine.setName(file.name);
  const digest = hash ? await hash.digest() : null;
  let index = result.parts;
  if (planned) {
    const made = [];
    const collector = new FileCollector((part) => made.push(part));
    const written = await engine.recoveryWrite(
      collector,
      file.name,
      counter.allDigests(),
      digest,
      file.size,
    );
    collector.close();
    if (!written.ok) return postMessage({ type: 'done', ok: false, message: written.message });
    for (const part of made) postMessage({ type: 'part', ...part, index: index++, recovery: true });
  }
  if (checksum) {
    const line = engine.checksumLine(bytesToHex(digest), file.name);
    const blob = new Blob([line]);
    postMessage({
      type: 'part',
      index,
      name: `${setName}.sha256`,
      size: blob.size,
      blob,
      checksum: true,
    });
  }
  report(true);
  postMessage({
    type: 'done',
    ok: true,
    parts: result.parts,
    partSize: plan.partSize,
    setName,
    recovery: planned && planned.words,
  });
}

function changedSince(file) {
  return `${file.name} can't be read any more: was it moved or changed since it was split? Choose it and split it again.`;
}

// One part of a split, made again from its resume point: the file from the point on, as far
// as the part's end.
async function makePart({ file, partSize, maxParts, code, index, resume }) {
  const engine = await engineReady;
  startPhase('part', 0);
  const source = blobSource(new Map([['', file.slice(resume.offset)]]));
  let made = null;
  const collector = new FileCollector((part) => (made = part));
  const result = await engine.splitPart(
    source,
    collector,
    file.name,
    partSize,
    maxParts,
    codeBytes(code),
    index,
    resume.point,
  );
  collector.close();
  if (source.failed.size > 0)
    return postMessage({ type: 'done', ok: false, message: changedSince(file) });
  if (!result.ok || made === null)
    return postMessage({
      type: 'done',
      ok: false,
      message: result.message || 'The part could not be made.',
    });
  postMessage({ type: 'done', ok: true, ...made });
}

// One zip of a split's parts, made again in one pass, and of the files the page holds
// beside them (`held`: the checksum).
async function makeZip({ file, partSize, maxParts, code, held }) {
  const engine = await engineReady;
  startPhase('parts', file.size);
  const source = blobSource(new Map([['', file]]));
  const zip = new ZipCollector();
  const result = await engine.split(source, zip, file.name, partSize, maxParts, codeBytes(code));
  if (source.failed.size > 0)
    return postMessage({ type: 'done', ok: false, message: changedSince(file) });
  if (!result.ok) return postMessage({ type: 'done', ok: false, message: result.message });
  for (const { name, blob } of held) zip.add(name, new Uint8Array(await blob.arrayBuffer()));
  postMessage({ type: 'done', ok: true, blob: zip.end() });
}

// A checksum file, read in the module as tparts reads it. A checksum line is short: a larger
// file is no set's checksum file.
const kLongestChecksumFile = 64 << 10;
async function readChecksum(engine, file) {
  if (file.size > kLongestChecksumFile)
    return { ok: false, reason: 'is too large for a checksum file' };
  return engine.readChecksum(new Uint8Array(await file.arrayBuffer()));
}

// The most of a rebuilt file the page holds to offer it for download. Chromium keeps a
// page's Blobs in at most 500 MiB of memory where it can't move them to disk (a private
// window, the tests' headless browser: 480 MiB downloads there, 512 MiB is cancelled), for
// all its tabs; 256 MiB leaves room for a file downloaded just before, whose Blob stays
// alive for a minute. A larger file is written into a file the person chooses, where the
// browser offers that (showSaveFilePicker), and otherwise refused.
const kMaxHeld = 256 << 20;

function isChecksum(file) {
  return file.name.endsWith('.sha256');
}

function setSource(files, text) {
  const parts = new Map();
  for (const f of files || []) if (!isChecksum(f)) parts.set(f.name, f);
  const fromText = typeof text === 'string';
  const total = fromText ? text.length : [...parts.values()].reduce((n, f) => n + f.size, 0);
  const source = fromText ? textSource(text) : blobSource(parts);
  return { source, blobs: parts, total, names: fromText ? [] : [...parts.keys()] };
}

// What the dropped checksum files say of the rebuilt bytes (`digest`, their SHA-256) of the
// set `setName`: the set's own file (SETNAME.sha256) when there are several, or the one
// there is. Null without any.
async function checksumVerdict(engine, checksums, setName, digest) {
  if (checksums.length === 0) return null;
  const own = checksums.find((f) => f.name === `${setName}.sha256`);
  if (!own && checksums.length > 1) {
    return {
      verdict: 'conflict',
      files: checksums.map((f) => f.name).sort(),
      own: `${setName}.sha256`,
    };
  }
  const file = own || checksums[0];
  const expected = await readChecksum(engine, file);
  if (!expected.ok) return { verdict: 'unreadable', file: file.name, reason: expected.reason };
  if (expected.digest !== digest)
    return { verdict: 'mismatch', file: file.name, name: expected.name };
  return { verdict: 'match', file: file.name, name: expected.name };
}

// The survey's sink: each data part file's characters hashed, for the recovery parts'
// judgement (the module has no SHA-256).
class DigestSink {
  constructor(hasher) {
    this.hasher = hasher;
    this.digests = [];
    this.writing = false;
  }
  open() {
    this.close();
    this.hasher.init();
    this.writing = true;
  }
  write(view) {
    this.hasher.update(view);
  }
  close() {
    if (this.writing) this.digests.push(this.hasher.digest('binary'));
    this.writing = false;
  }
  // Every file's SHA-256, 32 bytes each, in the order they came.
  all() {
    this.close();
    const all = new Uint8Array(32 * this.digests.length);
    this.digests.forEach((digest, i) => all.set(digest, 32 * i));
    return all;
  }
}

// A set with recovery parts among the dropped files: every file judged by its hash against
// their manifest, the lost or damaged data parts rebuilt (held as files the person may
// download), and the files the join reads, by the names of the parts they hold. Null
// without recovery parts; { failure } when the set can't be joined.
async function repairSet(engine, blobs, names, total) {
  startPhase('survey', total);
  const hashed = new DigestSink(await createSHA256());
  const reading = blobSource(blobs);
  const survey = await engine.recoverySurvey(reading, hashed, names);
  if (unreadable(reading)) return { failure: unreadable(reading) };
  if (!survey.found) return null;
  if (!survey.ok) return { failure: { type: 'done', ok: false, message: survey.message } };
  startPhase('rebuild', total);
  const made = [];
  const collector = new FileCollector((part) =>
    made.push(new File([part.blob], part.name, { type: 'text/plain' })),
  );
  const rebuilding = blobSource(blobs);
  const rebuilt = await engine.recoveryRebuild(rebuilding, collector, hashed.all());
  collector.close();
  if (unreadable(rebuilding)) return { failure: unreadable(rebuilding) };
  if (!rebuilt.usable) {
    const parts = new Map(rebuilt.files.map((name) => [name, blobs.get(name)]));
    return { parts, note: rebuilt.message, rebuilt: [], digest: null };
  }
  if (!rebuilt.ok) return { failure: { type: 'done', ok: false, message: rebuilt.message } };
  const own = new Map(made.map((file) => [file.name, file]));
  const parts = new Map();
  for (const line of rebuilt.holders) {
    const [name, holder] = line.split('\t');
    parts.set(name, holder === '' ? own.get(name) : blobs.get(holder));
  }
  return {
    parts,
    note: rebuilt.message,
    rebuilt: made,
    digest: rebuilt.digest,
    name: rebuilt.name,
  };
}

// The join, with the set's checks, and what it answers. The rebuilt file is held up to
// kMaxHeld; a larger one is only counted, and saved with save() when the person asks.
async function join({ files, text, keepCompressed }) {
  const engine = await engineReady;
  const checksums = (files || []).filter(isChecksum);
  const set = setSource(files, text);
  let repair = null;
  if (set.names.length > 0) {
    repair = await repairSet(engine, set.blobs, set.names, set.total);
    if (repair && repair.failure) return postMessage(repair.failure);
  }
  const manifestDigest = repair && repair.digest;
  const hash = checksums.length > 0 || manifestDigest ? await newSha256() : null;
  let output = null;
  // The hash takes the set's bytes, a compressed set's .gz stream, not the inflated file.
  const collector = new FileCollector((f) => (output = f), null, kMaxHeld);
  collector.onSetBytes = hash && ((b) => hash.update(b));
  const source = repair ? blobSource(repair.parts) : set.source;
  const names = repair ? [...repair.parts.keys()] : set.names;
  startPhase('join', set.total);
  const result = await engine.join(source, collector, names, keepCompressed);
  collector.close();
  if (unreadable(source)) return postMessage(unreadable(source));
  report(true);
  const note = repair ? ` ${repair.note}` : '';
  if (!result.ok) return postMessage({ type: 'done', ok: false, message: result.message + note });
  const digest = hash ? bytesToHex(await hash.digest()) : null;
  if (manifestDigest && digest !== manifestDigest) {
    return postMessage({
      type: 'done',
      ok: false,
      message: `The rebuilt file does not match the SHA-256 the recovery parts give it, so it is not offered.${note}`,
    });
  }
  const checksum = await checksumVerdict(engine, checksums, result.setName, digest);
  // Only a matching checksum, or the recovery parts' SHA-256, gives the file its original
  // name back; an inflated set's file is named by its gzip header, not as its .gz.
  let name = result.name;
  if (result.inflated) {
    // The gzip header's name (or the set's without its "_gz") stays.
  } else if (checksum && checksum.verdict === 'match') name = checksum.name;
  else if (manifestDigest && !checksum && repair.name) name = repair.name;
  const blob = output ? output.blob : new Blob([]);
  postMessage({
    type: 'done',
    ok: true,
    name,
    joinName: result.name,
    size: result.size,
    parts: result.parts,
    setName: result.setName,
    inflated: result.inflated,
    blob,
    limit: kMaxHeld,
    digest,
    checksum,
    recovery: repair && { note: repair.note.trim(), matched: Boolean(manifestDigest) },
    rebuiltParts: repair ? repair.rebuilt : [],
  });
}

// The join once more, straight into `handle` (a file the person chose), for a file too large
// to hold. The set is checked again as it is written and its bytes must be those of the
// first pass (`size`, and `digest` when there was one); otherwise the chosen file stays as
// it was.
async function save({ files, text, handle, size, digest, keepCompressed }) {
  const engine = await engineReady;
  const writable = await handle.createWritable();
  const hash = digest ? await newSha256() : null;
  const writer = new StreamWriter(writable, hash && ((b) => hash.update(b)));
  const set = setSource(files, text);
  // A set with recovery parts is rebuilt again, as for its first join.
  const repair = set.names.length > 0 ? await repairSet(engine, set.blobs, set.names, 0) : null;
  if (repair && repair.failure) {
    await writer.abort();
    return postMessage(repair.failure);
  }
  const source = repair ? blobSource(repair.parts) : set.source;
  const names = repair ? [...repair.parts.keys()] : set.names;
  startPhase('save', size, true);
  const result = await engine.join(source, writer, names, keepCompressed);
  if (cancelled) {
    await writer.abort();
    return postMessage({ type: 'done', ok: false, cancelled: true });
  }
  let failure = unreadable(source);
  if (!failure && !result.ok) failure = { type: 'done', ok: false, message: result.message };
  if (!failure && (writer.size !== size || (hash && bytesToHex(await hash.digest()) !== digest))) {
    failure = {
      type: 'done',
      ok: false,
      message:
        'The parts changed while they were joined again, so nothing was saved. Choose them again.',
    };
  }
  if (failure) {
    await writer.abort();
    return postMessage(failure);
  }
  try {
    await writer.close();
  } catch (error) {
    await writer.abort();
    return postMessage({
      type: 'done',
      ok: false,
      message: `${handle.name} could not be written (${error.message}); it is as it was.`,
    });
  }
  report(true);
  postMessage({ type: 'done', ok: true, name: handle.name, size });
}

// Set when the page cancels a save: the save stops reading and writing, and takes away what
// it began beside the chosen file.
let cancelled = false;

onmessage = (event) => {
  const job = event.data;
  if (job.type === 'cancel') {
    cancelled = true;
    return;
  }
  cancelled = false;
  const run = { check: checkFields, split, join, save, part: makePart, zip: makeZip }[job.type];
  run(job).catch((error) =>
    postMessage({ type: 'done', ok: false, message: `The page failed: ${error.message}` }),
  );
};
