// The page: controls, the list of parts, downloads and the clipboard. The work itself runs
// in the worker (worker.js); this side only sends it files and shows what comes back.

/* global WORKER_SOURCE, PAGE_LEVELS, PAGE_MIN_PART_SIZE */
import { bytesToText } from './text_bytes.js';

const $ = (id) => document.getElementById(id);
const workerUrl = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));
const numbers = new Intl.NumberFormat('en-US');

let worker = null;
let job = null; // what runs: { kind, started, onMessage }
let splitFile = null;
let joinFiles = [];
let parts = [];
let splitMade = null; // what the parts are made from: { file, partSize, code }
let setName = '';
let joined = null;

// ----- shared -----------------------------------------------------------------------------

function say(id, text, kind) {
  const status = $(id);
  const words = document.createElement('span');
  words.textContent = text;
  status.replaceChildren(words);
  status.className = `status${kind ? ` ${kind}` : ''}`;
  status.setAttribute('role', kind === 'error' ? 'alert' : 'status');
}

function sizeText(bytes) {
  if (bytes < 1024) return `${numbers.format(bytes)} bytes`;
  const units = ['KiB', 'MiB', 'GiB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toFixed(value < 10 ? 1 : 0)} ${units[unit]}`;
}

function offer(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

const phases = {
  check: 'Checking that the file fits',
  split: 'Making the parts',
  parts: 'Packing the parts into one zip',
  join: 'Checking and joining the parts',
};
// Where each kind of job answers: a zip of the parts under the split.
const sections = { split: 'split', zip: 'split', join: 'join' };

function showProgress({ phase, done, total }) {
  if (phase !== job.phase) {
    job.phase = phase;
    job.phaseStarted = performance.now();
  }
  const seconds = (performance.now() - job.phaseStarted) / 1000;
  const fraction = total > 0 ? Math.min(done / total, 1) : 1;
  $('progress-label').textContent = phases[phase] || 'Working';
  // Screen readers hear the phase and each quarter, not every update of the bar.
  const quarter = Math.floor(fraction * 4);
  if (phase !== job.spokenPhase || quarter !== job.spokenQuarter) {
    job.spokenPhase = phase;
    job.spokenQuarter = quarter;
    $('progress-live').textContent = `${phases[phase] || 'Working'}: ${quarter * 25} %`;
  }
  $('progress').value = fraction;
  const speed = seconds > 0.2 ? ` · ${sizeText(done / seconds)}/s` : '';
  $('progress-text').textContent = `${Math.floor(fraction * 100)} % · ${sizeText(done)} of ${sizeText(total)}${speed}`;
}

function setBusy(busy) {
  $('work').hidden = !busy;
  for (const id of ['split-start', 'join-start', 'split-file', 'join-files', 'download-all']) $(id).disabled = busy;
  if (!busy) updateButtons();
}

function start(kind, message, onMessage) {
  if (worker === null) worker = new Worker(workerUrl);
  job = { kind, onMessage, phase: '', phaseStarted: performance.now() };
  worker.onmessage = (event) => {
    if (event.data.type === 'progress') showProgress(event.data);
    else onMessage(event.data);
  };
  worker.onerror = (event) => {
    finish();
    say(`${sections[kind]}-status`, `The page failed: ${event.message}. Reload it and try again.`, 'error');
  };
  $('progress').value = 0;
  $('progress-text').textContent = '';
  setBusy(true);
  worker.postMessage(message);
}

function finish() {
  job = null;
  setBusy(false);
}

document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && job !== null) $('cancel').click();
});

$('cancel').addEventListener('click', () => {
  if (job === null) return;
  const kind = job.kind;
  // The worker runs the whole job in one go; ending it is the way to stop it.
  worker.terminate();
  worker = null;
  finish();
  if (kind === 'split') clearParts();
  else if (kind === 'join') clearJoined();
  const said = kind === 'zip' ? 'Cancelled. No zip was made; the parts are still here.' : 'Cancelled. Nothing was kept.';
  say(`${sections[kind]}-status`, said, '');
  $({ split: 'split-start', zip: 'download-all', join: 'join-start' }[kind]).focus();
});

function dropZone(zone, input, take) {
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    if (job === null) take([...event.dataTransfer.files]);
  });
  input.addEventListener('change', () => {
    take([...input.files]);
    input.value = '';
  });
}

// ----- split ------------------------------------------------------------------------------

function updateButtons() {
  $('split-start').disabled = splitFile === null || job !== null;
  $('join-start').disabled = (joinFiles.length === 0 && $('join-text').value.trim() === '') || job !== null;
}

for (const [level, size] of PAGE_LEVELS.entries()) {
  const option = document.createElement('option');
  option.value = String(level);
  option.textContent = `${level}: ${numbers.format(size)} characters`;
  $('size-level').append(option);
}
$('size-level').addEventListener('change', () => ($('size-level-choice').checked = true));
$('size-chars').addEventListener('input', () => ($('size-chars-choice').checked = true));

dropZone($('split-drop'), $('split-file'), (files) => {
  if (files.length === 0) return;
  splitFile = files[0];
  $('split-chosen').textContent = `${splitFile.name}, ${sizeText(splitFile.size)}`;
  say('split-status', files.length > 1 ? 'Only the first file is split; split the others one at a time.' : '', '');
  clearParts();
  updateButtons();
});

function chosenPartSize() {
  const choice = document.querySelector('input[name=size]:checked').value;
  if (choice === 'level') return PAGE_LEVELS[Number($('size-level').value)];
  if (choice === 'chars') return Number($('size-chars').value);
  return 0;
}

function clearParts() {
  parts = [];
  splitMade = null;
  $('part-list').replaceChildren();
  $('split-result').hidden = true;
}

function useLevelOf(size) {
  const level = PAGE_LEVELS.indexOf(size);
  if (level >= 0) {
    $('size-level').value = String(level);
    $('size-level-choice').checked = true;
  } else {
    $('size-chars').value = String(size);
    $('size-chars-choice').checked = true;
  }
}

function partRow(part) {
  const row = document.createElement('li');
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = part.name;
  const size = document.createElement('span');
  size.className = 'size';
  size.textContent = `${numbers.format(part.size)} characters`;
  const copy = document.createElement('button');
  copy.type = 'button';
  copy.textContent = 'Copy';
  copy.setAttribute('aria-label', `Copy ${part.name}`);
  copy.addEventListener('click', () => copyPart(part));
  const download = document.createElement('button');
  download.type = 'button';
  download.textContent = 'Download';
  download.setAttribute('aria-label', `Download ${part.name}`);
  download.addEventListener('click', async () => {
    try {
      offer(await partBlob(part), part.name);
    } catch (error) {
      say('split-status', error.message, 'error');
    }
  });
  row.append(name, size, copy, download);
  return row;
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    // Without the asynchronous clipboard (an older browser, a denied permission).
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.append(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    return copied;
  }
}

// ----- parts, made when asked for ---------------------------------------------------------

// A split keeps only each part's name, size and resume point. A part is made again when it
// is copied or downloaded, in a worker of its own, one request at a time, so that a job and
// its Cancel never get in the way.
let maker = null;
let makerQueue = Promise.resolve();

function askMaker(message) {
  const run = () =>
    new Promise((resolve, reject) => {
      if (maker === null) maker = new Worker(workerUrl);
      maker.onmessage = ({ data }) => {
        if (data.type === 'done') {
          if (data.ok) resolve(data);
          else reject(new Error(data.message));
        }
      };
      maker.onerror = (event) => {
        maker.terminate();
        maker = null;
        reject(new Error(`The page failed: ${event.message}. Reload it and try again.`));
      };
      maker.postMessage(message);
    });
  const result = makerQueue.then(run, run);
  makerQueue = result.catch(() => {});
  return result;
}

async function partBlob(part) {
  if (part.blob) return part.blob;
  const { file, partSize, code } = splitMade;
  // Said only when making the part takes long enough to notice (a large part, a slow disk).
  const notice = setTimeout(() => say('split-status', `Making ${part.name}…`, ''), 300);
  try {
    const made = await askMaker({ type: 'part', file, partSize, code, index: part.index, resume: part.resume });
    return made.blob;
  } finally {
    clearTimeout(notice);
  }
}

async function copyPart(part) {
  let text;
  try {
    text = bytesToText(new Uint8Array(await (await partBlob(part)).arrayBuffer()));
  } catch (error) {
    say('split-status', error.message, 'error');
    return;
  }
  if (await copyText(text)) {
    say('split-status', `Copied ${part.name} (${numbers.format(part.size)} characters) to the clipboard. Paste it where it goes.`, 'ok');
  } else {
    say('split-status', `The browser did not let the page copy ${part.name}. Use Download instead.`, 'error');
  }
}

$('split-start').addEventListener('click', () => {
  const partSize = chosenPartSize();
  const smallest = PAGE_MIN_PART_SIZE;
  if (partSize !== 0 && (!Number.isInteger(partSize) || partSize < smallest || partSize > 2147483647)) {
    say('split-status', `A part needs at least ${numbers.format(smallest)} characters; enter a whole number from ${numbers.format(smallest)} up.`, 'error');
    $('size-chars').focus();
    return;
  }
  clearParts();
  say('split-status', '', '');
  const message = { type: 'split', file: splitFile, partSize, code: $('set-code').value, checksum: $('checksum').checked };
  const began = performance.now();
  start('split', message, (data) => {
    if (data.type === 'part') {
      parts.push(data);
      $('part-list').append(partRow(data));
      return;
    }
    finish();
    if (!data.ok) {
      clearParts();
      say('split-status', data.message, 'error');
      if (data.field === 'code') $('set-code').focus();
      if (data.offer) offerSize(data.offer);
      return;
    }
    setName = data.setName;
    splitMade = { file: message.file, partSize: data.partSize, code: message.code };
    $('split-result').hidden = false;
    const seconds = (performance.now() - began) / 1000;
    // A tenth of a second or less reads better as "at once" than as "0.0 s".
    const took = seconds < 0.05 ? 'at once' : `in ${seconds.toFixed(1)} s`;
    say('split-status', `${data.parts} part${data.parts === 1 ? '' : 's'} of up to ${numbers.format(data.partSize)} characters, made ${took}.`, 'ok');
  });
});

function offerSize(size) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = `Use ${numbers.format(size)} characters`;
  button.addEventListener('click', () => {
    useLevelOf(size);
    $('split-start').click();
  });
  $('split-status').append(button);
}

// One zip of the set, as a job with its progress and Cancel: the parts made again in one
// pass, and the files the split holds itself (the checksum).
$('download-all').addEventListener('click', () => {
  const { file, partSize, code } = splitMade;
  const held = parts.filter((f) => f.blob).map(({ name, blob }) => ({ name, blob }));
  say('split-status', '', '');
  start('zip', { type: 'zip', file, partSize, code, held }, (data) => {
    finish();
    if (!data.ok) {
      say('split-status', data.message, 'error');
      return;
    }
    offer(data.blob, `${setName}.zip`);
    say('split-status', `${setName}.zip holds all ${parts.length} files.`, 'ok');
  });
});

// ----- join -------------------------------------------------------------------------------

function clearJoined() {
  joined = null;
  $('join-result').hidden = true;
}

function showJoinFiles() {
  $('join-chosen').textContent =
    joinFiles.length === 0 ? 'No files chosen.' : `${joinFiles.length} file${joinFiles.length === 1 ? '' : 's'}: ${joinFiles.map((f) => f.name).sort().join(', ')}`;
  $('join-clear').hidden = joinFiles.length === 0;
  updateButtons();
}

dropZone($('join-drop'), $('join-files'), (files) => {
  const names = new Set(files.map((f) => f.name));
  joinFiles = [...joinFiles.filter((f) => !names.has(f.name)), ...files];
  clearJoined();
  say('join-status', '', '');
  showJoinFiles();
});
$('join-clear').addEventListener('click', () => {
  joinFiles = [];
  clearJoined();
  showJoinFiles();
  $('join-files').focus();
});
$('join-text').addEventListener('input', updateButtons);

$('join-start').addEventListener('click', () => {
  clearJoined();
  say('join-status', '', '');
  // A checksum file dropped beside pasted parts goes with the text.
  const fromFiles = joinFiles.some((f) => !f.name.endsWith('.sha256'));
  const message = fromFiles ? { type: 'join', files: joinFiles } : { type: 'join', text: $('join-text').value, files: joinFiles };
  start('join', message, (data) => {
    finish();
    if (!data.ok) {
      say('join-status', data.message, 'error');
      return;
    }
    joined = data;
    $('join-name').textContent = data.name;
    $('join-size').textContent = sizeText(data.size);
    $('join-result').hidden = false;
    let text = `The set is sound: ${data.parts} part${data.parts === 1 ? '' : 's'} joined into ${data.name}.`;
    let kind = 'ok';
    if (data.checksum) {
      if (data.checksum.verdict === 'match') text += ` It matches ${data.checksum.file}.`;
      else if (data.checksum.verdict === 'mismatch') {
        text = `${data.name} does NOT match ${data.checksum.file}: the parts are not the ones the checksum was made for, or they were changed. Get them again.`;
        kind = 'error';
      } else {
        text += ` ${data.checksum.file} is not a SHA-256 checksum file, so the file could not be checked.`;
      }
    }
    say('join-status', text, kind);
    $('join-download').focus();
  });
});
$('join-download').addEventListener('click', () => joined && offer(joined.blob, joined.name));
updateButtons();
