// The page: controls, the list of parts, downloads and the clipboard. The work itself runs
// in the worker (worker.js); this side only sends it files and shows what comes back.

/* global WORKER_SOURCE, PAGE_LEVELS, PAGE_MIN_PART_SIZE */
import { unzipSync } from 'fflate';
import { bytesToText } from './text_bytes.js';

const $ = (id) => document.getElementById(id);
const workerUrl = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));
const numbers = new Intl.NumberFormat('en-US');

let worker = null;
let job = null; // what runs: { kind, started, onMessage }
let splitFile = null;
let joinFiles = [];
let parts = [];
let splitMade = null; // what the parts are made from: { file, partSize, maxParts, code }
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
  // The fit check makes the parts in the same pass where it can, so it says both.
  check: 'Reading the file, sizing and making the parts',
  split: 'Making the parts',
  parts: 'Packing the parts into one zip',
  join: 'Checking and joining the parts',
  survey: 'Checking every part against the recovery parts',
  rebuild: 'Rebuilding the lost parts from the recovery parts',
  save: 'Joining the parts into the chosen file',
};
// Where each kind of job answers: a zip of the parts under the split, a save under the join.
const sections = { check: 'split', split: 'split', zip: 'split', join: 'join', save: 'join' };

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
  $('progress-text').textContent =
    `${Math.floor(fraction * 100)} % · ${sizeText(done)} of ${sizeText(total)}${speed}`;
}

// The controls that start or change a job, held while one runs.
const jobControls = [
  'split-start',
  'join-start',
  'split-file',
  'join-files',
  'download-all',
  'join-download',
  'join-clear',
];

function setBusy(busy) {
  $('work').hidden = !busy;
  for (const id of jobControls) $(id).disabled = busy;
  if (!busy) updateButtons();
}

function start(kind, message, onMessage) {
  if (worker === null) worker = new Worker(workerUrl);
  job = { kind, onMessage, phase: '', phaseStarted: performance.now() };
  worker.onmessage = (event) => {
    if (job === null) return;
    if (event.data.type === 'progress') showProgress(event.data);
    else job.onMessage(event.data);
  };
  worker.onerror = (event) => {
    finish();
    say(
      `${sections[kind]}-status`,
      `The page failed: ${event.message}. Reload it and try again.`,
      'error',
    );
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
  if (kind === 'save') {
    cancelSave();
    return;
  }
  // The worker runs the whole job in one go; ending it is the way to stop it.
  worker.terminate();
  worker = null;
  finish();
  if (kind === 'split') clearParts();
  else if (kind === 'join') clearJoined();
  const said =
    kind === 'zip'
      ? 'Cancelled. No zip was made; the parts are still here.'
      : 'Cancelled. Nothing was kept.';
  say(`${sections[kind]}-status`, said, '');
  $({ split: 'split-start', zip: 'download-all', join: 'join-start' }[kind]).focus();
});

// A save is asked to stop, so that it takes away what it began beside the chosen file (the
// browser writes there first); a worker that does not answer soon is ended all the same.
function cancelSave() {
  if (job.cancelling) return;
  job.cancelling = true;
  $('progress-label').textContent = 'Cancelling';
  const saved = job.onMessage;
  const stopped = (data) => {
    clearTimeout(timer);
    if (data && data.ok) {
      saved(data); // it was done before it could stop
      return;
    }
    finish();
    say('join-status', 'Cancelled. Nothing was saved: the file you chose is as it was.', '');
    $('join-download').focus();
  };
  const timer = setTimeout(() => {
    worker.terminate();
    worker = null;
    stopped(null);
  }, 3000);
  job.onMessage = stopped;
  worker.postMessage({ type: 'cancel' });
}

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
  $('join-start').disabled =
    (joinFiles.length === 0 && $('join-text').value.trim() === '') || job !== null;
  // A disabled button says why beside it.
  $('split-why').hidden = splitFile !== null || job !== null;
  $('join-why').hidden = !$('join-start').disabled || job !== null;
  updateCopyFlow();
}

for (const [level, size] of PAGE_LEVELS.entries()) {
  const option = document.createElement('option');
  option.value = String(level);
  option.textContent = `${level}: ${numbers.format(size)} characters`;
  $('size-level').append(option);
}
$('size-level').addEventListener('change', () => ($('size-level-choice').checked = true));
$('size-chars').addEventListener('input', () => ($('size-chars-choice').checked = true));

// Parts made with other options than those shown are gone rather than left looking current.
function optionsChanged() {
  const choice = document.querySelector('input[name=size]:checked').value;
  const size =
    choice === 'auto'
      ? 'automatic size'
      : choice === 'level'
        ? `level ${$('size-level').value}`
        : `${$('size-chars').value} characters`;
  const most = $('most-parts').value.trim();
  $('auto-parts').textContent = most;
  $('options-now').textContent =
    `${size}, at most ${most} parts, set code ${$('set-code').value}, ${recoveryWords()}, ${$('checksum').checked ? 'with' : 'without'} a checksum`;
  if (parts.length > 0 && job === null) {
    clearParts();
    say('split-status', 'The options changed: press Split again to make the parts with them.', '');
  }
}
for (const id of [
  'size-auto',
  'size-level-choice',
  'size-chars-choice',
  'size-level',
  'checksum',
  'recovery',
])
  $(id).addEventListener('change', optionsChanged);
for (const id of ['size-chars', 'most-parts', 'set-code', 'recovery-parts'])
  $(id).addEventListener('input', optionsChanged);

// The Recovery parts field as the split takes it: null when none are asked for.
function recoveryChoice() {
  return $('recovery').checked ? $('recovery-parts').value.trim() : null;
}
function recoveryWords() {
  const choice = recoveryChoice();
  return choice === null ? 'no recovery parts' : `recovery parts ${choice}`;
}

function takeSplitFile(files) {
  if (files.length === 0) return;
  splitFile = files[0];
  $('split-chosen').textContent = `${splitFile.name}, ${sizeText(splitFile.size)}`;
  say(
    'split-status',
    files.length > 1 ? 'Only the first file is split; split the others one at a time.' : '',
    '',
  );
  clearParts();
  updateButtons();
  const number = partNumber(splitFile.name);
  if (number !== null) {
    // Parts of parts are seldom meant: offer the join, but let the split go ahead.
    say(
      'split-status',
      `${splitFile.name} looks like part ${number.digits} of a set. Join it instead?`,
      '',
    );
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Move it to Join parts';
    button.addEventListener('click', () => {
      const file = splitFile;
      splitFile = null;
      $('split-chosen').textContent = 'No file chosen.';
      say('split-status', '', '');
      updateButtons();
      takeJoinFiles([file]).then(() => $('join-set-title').focus());
    });
    $('split-status').append(button);
  }
}
dropZone($('split-drop'), $('split-file'), takeSplitFile);

// The part number a file's name carries ("report_pdf07.txt" is 07: always the last two
// digits, so "libcrypto.so_300.txt" is part 00 of libcrypto.so_3), only to show the list
// and to notice a part dropped on Split: the join itself reads each part's header.
// A recovery part's name, NAME.rNN.txt, as tparts and the page's split name them; shown
// beside its set's parts (the module reads the names again for the join).
function recoveryNumber(name) {
  const match = /^(.+)\.r(\d\d)\.txt$/.exec(name);
  return match ? { set: match[1], digits: match[2], value: Number(match[2]) } : null;
}

function partNumber(name) {
  const match = /^(.+)(\d\d)\.txt$/.exec(name);
  return match ? { set: match[1], digits: match[2], value: Number(match[2]) } : null;
}

// The size the options choose: a level's, 0 for Automatic, or the text typed in Characters
// per part, which the module reads (worker.js) as tparts reads a size.
function chosenPartSize() {
  const choice = document.querySelector('input[name=size]:checked').value;
  if (choice === 'level') return { size: PAGE_LEVELS[Number($('size-level').value)] };
  if (choice === 'chars') return { text: $('size-chars').value.trim() };
  return { size: 0 };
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
  const mark = document.createElement('span');
  mark.className = 'mark';
  part.row = row;
  part.copyButton = copy;
  part.mark = mark;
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
  const actions = document.createElement('span');
  actions.className = 'actions';
  actions.append(copy, download);
  row.append(mark, name, size, actions);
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
  const { file, partSize, maxParts, code } = splitMade;
  // Said only when making the part takes long enough to notice (a large part, a slow disk).
  const notice = setTimeout(() => say('split-status', `Making ${part.name}…`, ''), 300);
  try {
    const made = await askMaker({
      type: 'part',
      file,
      partSize,
      maxParts,
      code,
      index: part.index,
      resume: part.resume,
    });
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
    say(
      'split-status',
      `Copied ${part.name} (${numbers.format(part.size)} characters) to the clipboard. Paste it where it goes.`,
      'ok',
    );
    markCopied(part);
  } else {
    say(
      'split-status',
      `The browser did not let the page copy ${part.name}. Its text is shown under it, selected: copy it with the keyboard or the menu, or use Download.`,
      'error',
    );
    showText(part, text);
  }
}

// The module's size faults in the page's words; the empty field is the page's own.
const smallestWords = `A part needs at least ${numbers.format(PAGE_MIN_PART_SIZE)} characters; enter a whole number from ${numbers.format(PAGE_MIN_PART_SIZE)} up.`;
const notWholeWords =
  'Characters per part must come out as a whole number of characters (1.4M is, 1.4k5 is not).';
const sizeFaults = {
  empty: 'Characters per part is empty: enter a number of characters, or choose Automatic.',
  not_a_size:
    'Characters per part is not a number: enter digits, with k or M after them if you like (20k, 1.4M).',
  too_many_decimals: notWholeWords,
  not_whole: notWholeWords,
  too_small: smallestWords,
  too_large: 'Characters per part is too large: a part holds at most 2,147,483,647 characters.',
};

function sizeFault(text) {
  say('split-status', text, 'error');
  $('options').open = true;
  $('size-chars').setAttribute('aria-invalid', 'true');
  $('size-chars').setAttribute('aria-describedby', 'size-chars-help split-status');
  $('size-chars').focus();
}

// A message that belongs to a field (the set code, the most parts): said with the field,
// and the field marked.
function markField(id) {
  $('options').open = true;
  $(id).setAttribute('aria-invalid', 'true');
  $(id).setAttribute('aria-describedby', `${id}-help split-status`);
  $(id).focus();
}
const fieldIds = { code: 'set-code', most: 'most-parts', recovery: 'recovery-parts' };

$('split-start').addEventListener('click', () => {
  // What the last job said goes at once, not when the fields have been read.
  say('split-status', '', '');
  say('join-status', '', '');
  const chosen = chosenPartSize();
  for (const id of ['size-chars', 'most-parts', 'set-code', 'recovery-parts']) {
    $(id).removeAttribute('aria-invalid');
    $(id).setAttribute('aria-describedby', `${id}-help`);
  }
  if (chosen.text === '') {
    sizeFault(sizeFaults.empty);
    return;
  }
  const code = $('set-code').value;
  const typed = chosen.text === undefined ? null : chosen.text;
  // The module reads the fields first, so that a typing slip leaves the parts made before.
  const mostText = $('most-parts').value.trim();
  start('check', { type: 'check', sizeText: typed, mostText, code }, (checked) => {
    finish();
    if (!checked.ok && checked.field === 'size') {
      sizeFault(sizeFaults[checked.fault] || sizeFaults.not_a_size);
      return;
    }
    if (!checked.ok) {
      say('split-status', checked.message, 'error');
      if (fieldIds[checked.field]) markField(fieldIds[checked.field]);
      else $('split-status').focus();
      return;
    }
    splitAt(typed === null ? chosen.size : checked.partSize, checked.maxParts, code);
  });
});

function splitAt(partSize, maxParts, code) {
  clearParts();
  say('split-status', '', '');
  say('join-status', '', '');
  const message = {
    type: 'split',
    file: splitFile,
    partSize,
    maxParts,
    code,
    checksum: $('checksum').checked,
    recovery: recoveryChoice(),
  };
  const began = performance.now();
  start('split', message, (data) => {
    if (data.type === 'part') {
      parts.push(data);
      $('part-list').append(partRow(data));
      // Two columns on a wide screen, filled down the first one, then the second.
      $('part-list').style.setProperty('--rows', String(Math.ceil(parts.length / 2)));
      return;
    }
    finish();
    if (!data.ok) {
      clearParts();
      say('split-status', data.message, 'error');
      if (fieldIds[data.field]) markField(fieldIds[data.field]);
      else $('split-status').focus();
      if (data.offer) offerSize(data.offer);
      return;
    }
    setName = data.setName;
    splitMade = { file: message.file, partSize: data.partSize, maxParts, code: message.code };
    $('split-result').hidden = false;
    const seconds = (performance.now() - began) / 1000;
    // A tenth of a second or less reads better as "at once" than as "0.0 s".
    const took = seconds < 0.05 ? 'at once' : `in ${seconds.toFixed(1)} s`;
    say(
      'split-status',
      `${data.parts} part${data.parts === 1 ? '' : 's'} of up to ${numbers.format(data.partSize)} characters, made ${took}.` +
        (data.recovery ? ` ${data.recovery}.` : ''),
      'ok',
    );
    updateCopyFlow();
    $('parts-title').focus();
  });
}

// Where the clipboard is blocked, the part's text is shown to be selected by hand.
function showText(part, text) {
  let area = part.row.querySelector('textarea');
  if (area === null) {
    area = document.createElement('textarea');
    area.readOnly = true;
    area.rows = 4;
    area.className = 'part-text';
    area.setAttribute('aria-label', `Text of ${part.name}`);
    part.row.append(area);
  }
  area.value = text;
  area.focus();
  area.select();
}

// ----- the copy flow: one part after another ----------------------------------------------

function copyableParts() {
  return parts.filter((part) => part.copyButton);
}

function markCopied(part) {
  part.copied = true;
  part.row.classList.add('copied');
  const words = document.createElement('span');
  words.className = 'visually-hidden';
  words.textContent = ' copied';
  part.mark.replaceChildren('✓', words);
  // The button says it for a moment; the mark stays.
  const button = part.copyButton;
  button.textContent = 'Copied';
  button.setAttribute('aria-label', `Copied ${part.name}`);
  clearTimeout(part.copyTimer);
  part.copyTimer = setTimeout(() => {
    button.textContent = 'Copy';
    button.setAttribute('aria-label', `Copy ${part.name}`);
  }, 2000);
  updateCopyFlow();
}

function updateCopyFlow() {
  const list = copyableParts();
  if (list.length === 0) return;
  const done = list.filter((part) => part.copied).length;
  $('copy-count').textContent = `${done} of ${list.length} copied`;
  const next = list.find((part) => !part.copied);
  $('copy-next').disabled = next === undefined || job !== null;
  $('copy-next').textContent = next === undefined ? 'All parts copied' : `Copy next part`;
  $('copy-next').setAttribute(
    'aria-label',
    next === undefined ? 'All parts copied' : `Copy next part, ${next.name}`,
  );
}

async function copyNext() {
  const next = copyableParts().find((part) => !part.copied);
  if (next === undefined) return;
  next.row.scrollIntoView({ block: 'nearest' });
  await copyPart(next);
}

$('copy-next').addEventListener('click', copyNext);
document.addEventListener('keydown', (event) => {
  if (event.altKey && !event.ctrlKey && !event.metaKey && event.code === 'KeyN') {
    if ($('split-result').hidden || job !== null) return;
    event.preventDefault();
    copyNext();
  }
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
  const { file, partSize, maxParts, code } = splitMade;
  const held = parts.filter((f) => f.blob).map(({ name, blob }) => ({ name, blob }));
  say('split-status', '', '');
  start('zip', { type: 'zip', file, partSize, maxParts, code, held }, (data) => {
    finish();
    if (!data.ok) {
      say('split-status', data.message, 'error');
      return;
    }
    offer(data.blob, `${setName}.zip`);
    say(
      'split-status',
      parts.length === 1
        ? `${setName}.zip holds the one file.`
        : `${setName}.zip holds all ${parts.length} files.`,
      'ok',
    );
    $('download-all').focus();
  });
});

// ----- join -------------------------------------------------------------------------------

function clearJoined() {
  joined = null;
  $('join-result').hidden = true;
  $('join-rebuilt').hidden = true;
  $('join-rebuilt-list').replaceChildren();
}

// The data parts a join rebuilt from the recovery parts, each offered for download.
function showRebuiltParts(parts) {
  const list = $('join-rebuilt-list');
  list.replaceChildren();
  for (const part of parts) {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = part.name;
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = sizeText(part.size);
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Download';
    button.setAttribute('aria-label', `Download ${part.name}`);
    button.addEventListener('click', () => offer(part, part.name));
    item.append(name, size, button);
    list.append(item);
  }
  $('join-rebuilt').hidden = parts.length === 0;
}

function numberRanges(values, width) {
  const pad = (n) => String(n).padStart(width, '0');
  const ranges = [];
  for (const n of values) {
    const last = ranges.at(-1);
    if (last && n === last[1] + 1) last[1] = n;
    else ranges.push([n, n]);
  }
  return ranges.map(([a, b]) => (a === b ? pad(a) : `${pad(a)}–${pad(b)}`)).join(', ');
}

// What the files look like by their names: each set's part numbers and the gaps between,
// checksum files, and files that carry no part number.
function summarize(files) {
  const sets = new Map();
  const lines = [];
  const others = [];
  const sums = [];
  const recovery = new Map();
  for (const file of files) {
    const number = partNumber(file.name);
    const spare = recoveryNumber(file.name);
    if (file.name.endsWith('.sha256')) sums.push(file.name);
    else if (spare !== null) {
      if (!recovery.has(spare.set)) recovery.set(spare.set, []);
      recovery.get(spare.set).push(spare.value);
    } else if (number === null) others.push(file.name);
    else {
      if (!sets.has(number.set)) sets.set(number.set, { width: number.digits.length, values: [] });
      sets.get(number.set).values.push(number.value);
    }
  }
  for (const [name, { width, values }] of sets) {
    values.sort((a, b) => a - b);
    const held = new Set(values);
    const missing = [];
    for (let n = 0; n < values.at(-1); n++) if (!held.has(n)) missing.push(n);
    const what = values.length === 1 ? 'part' : 'parts';
    const gaps = missing.length === 0 ? 'no gaps' : `${numberRanges(missing, width)} missing`;
    const spares = recovery.has(name)
      ? `; recovery parts ${numberRanges(
          recovery.get(name).sort((a, b) => a - b),
          2,
        )}`
      : '';
    lines.push({
      text: `${name}: ${what} ${numberRanges(values, width)}, ${gaps}${spares}`,
      kind: missing.length && !spares ? 'gap' : '',
    });
  }
  // Recovery parts whose set has no data part among the files.
  for (const [name, values] of recovery) {
    if (sets.has(name)) continue;
    values.sort((a, b) => a - b);
    lines.push({
      text: `${name}: recovery parts ${numberRanges(values, 2)}, no data part`,
      kind: 'gap',
    });
  }
  if (sets.size > 1)
    lines.push({
      text: `Files of ${sets.size} different sets: a join takes one set at a time.`,
      kind: 'gap',
    });
  for (const name of sums) lines.push({ text: `${name}: checksum file`, kind: '' });
  if (others.length > 0)
    lines.push({
      text: `Not named as parts: ${listed(others)} (the join reads them all the same)`,
      kind: 'stray',
    });
  return lines;
}

function showJoinFiles() {
  $('join-chosen').textContent =
    joinFiles.length === 0 ? 'No files chosen.' : `${plural(joinFiles.length, 'file')} chosen.`;
  $('join-clear').hidden = joinFiles.length === 0;
  $('join-set').hidden = joinFiles.length === 0;
  const summary = summarize(joinFiles).map(({ text, kind }) => {
    const line = document.createElement('li');
    line.textContent = text;
    if (kind) line.className = kind;
    return line;
  });
  $('join-summary').replaceChildren(...summary);
  const rows = [...joinFiles]
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .map((file) => {
      const row = document.createElement('li');
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = file.name;
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = sizeText(file.size);
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Remove';
      remove.setAttribute('aria-label', `Remove ${file.name}`);
      remove.addEventListener('click', () => {
        const at = [...$('join-list').children].indexOf(row);
        joinFiles = joinFiles.filter((f) => f !== file);
        clearJoined();
        say('join-status', '', '');
        showJoinFiles();
        // Focus goes to the next file's Remove, or back to the choice when none is left.
        const buttons = $('join-list').querySelectorAll('button');
        if (buttons.length > 0) buttons[Math.min(at, buttons.length - 1)].focus();
        else $('join-files').focus();
      });
      row.append(name, size, remove);
      return row;
    });
  $('join-list').replaceChildren(...rows);
  $('join-list').style.setProperty('--rows', String(Math.ceil(rows.length / 2)));
  updateButtons();
}

// A zip (the page's own Download all) is taken as the files in it.
async function unpacked(files) {
  const out = [];
  for (const file of files) {
    if (!file.name.toLowerCase().endsWith('.zip')) {
      out.push(file);
      continue;
    }
    try {
      const entries = unzipSync(new Uint8Array(await file.arrayBuffer()));
      for (const [name, bytes] of Object.entries(entries)) {
        if (name.endsWith('/')) continue;
        out.push(new File([bytes], name.split('/').at(-1)));
      }
    } catch (error) {
      say('join-status', `${file.name} could not be read as a zip: ${error.message}`, 'error');
      return null;
    }
  }
  return out;
}

async function takeJoinFiles(dropped) {
  const files = await unpacked(dropped);
  if (files === null) return;
  const names = new Set(files.map((f) => f.name));
  joinFiles = [...joinFiles.filter((f) => !names.has(f.name)), ...files];
  clearJoined();
  say('join-status', '', '');
  showJoinFiles();
}
dropZone($('join-drop'), $('join-files'), takeJoinFiles);

// A file dropped anywhere else is never opened by the browser in place of the page: parts,
// checksum files and zips go to the join, any other file to the split.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => {
  const taken = event.defaultPrevented; // by a drop zone
  event.preventDefault();
  if (taken || job !== null) return;
  const files = [...event.dataTransfer.files];
  if (files.length === 0) return;
  const joinable = files.every(
    (f) => partNumber(f.name) !== null || /\.(sha256|zip)$/i.test(f.name),
  );
  if (joinable) takeJoinFiles(files);
  else takeSplitFile(files);
});
$('join-clear').addEventListener('click', () => {
  joinFiles = [];
  clearJoined();
  showJoinFiles();
  $('join-files').focus();
});
$('join-text').addEventListener('input', updateButtons);

// Where the browser offers it, a file too large to hold is written into a file the person
// chooses.
const canSave = typeof window.showSaveFilePicker === 'function';

function plural(n, word) {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

// A size in bytes as well, where the rounded one alone could look like the limit.
function exactSize(bytes) {
  return `${sizeText(bytes)} (${numbers.format(bytes)} bytes)`;
}

function listed(names) {
  return names.length <= 2
    ? names.join(' and ')
    : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
}

// What the page says of a sound set: its checksum's verdict, and how the file can be had.
// The parts joined, in words: the pasted text's count is 0 where it does not show one.
function partsWords(data) {
  if (!data.fromText) return plural(data.parts, 'part');
  if (data.parts > 0) return `${plural(data.parts, 'part')} found in the pasted text`;
  return 'the pasted text (it does not show where one part ends and the next begins, so its parts were not counted)';
}

function joinVerdict(data) {
  const recovered = data.recovery ? `${data.recovery.note} ` : '';
  const sound = `${recovered}The set is sound: ${partsWords(data)} joined into ${data.name}.`;
  const unconfirmed = 'so its content could not be confirmed';
  const c = data.checksum;
  let text;
  let kind = 'ok';
  if (c === null && data.recovery && data.recovery.matched)
    text = `${sound} It matches the SHA-256 the recovery parts give it.`;
  else if (c === null) text = `${sound} No checksum file came with it, ${unconfirmed}.`;
  else if (c.verdict === 'match') text = `${sound} It matches ${c.file}.`;
  else if (c.verdict === 'unreadable') text = `${sound} ${c.file} ${c.reason}, ${unconfirmed}.`;
  else if (c.verdict === 'conflict') {
    text = `${sound} ${listed(c.files)} came with it and none is ${c.own}, the set's own, ${unconfirmed}. Join again with only the set's checksum file.`;
  } else {
    text = `The rebuilt file does NOT match ${c.file} (made for ${c.name}): the parts are not the ones the checksum was made for, or they were changed. Get them again.`;
    kind = 'error';
  }
  const held = data.blob !== null;
  if (!held && !canSave) {
    if (kind === 'error') return { text, kind, action: null };
    return {
      text: `The set is sound (${partsWords(data)}), but ${data.name} is ${exactSize(data.size)}, more than this page can hold (${sizeText(data.limit)}). Join the parts with tparts join, or open this page in a browser that can save into a file (Chrome, Edge).`,
      kind: 'error',
      action: null,
    };
  }
  if (!held)
    text += ` At ${exactSize(data.size)} it is more than the page can hold (${sizeText(data.limit)}): the page joins the parts again straight into a file you choose.`;
  const anyway = kind === 'error' ? ' anyway' : '';
  return { text, kind, action: held ? `Download${anyway}` : `Save${anyway} to a file…` };
}

$('join-start').addEventListener('click', () => {
  clearJoined();
  say('join-status', '', '');
  // A checksum file dropped beside pasted parts goes with the text.
  const fromFiles = joinFiles.some((f) => !f.name.endsWith('.sha256'));
  const textToo = $('join-text').value.trim() !== '';
  say('split-status', '', '');
  const keepCompressed = $('join-keep-gz').checked;
  const message = fromFiles
    ? { type: 'join', files: joinFiles, keepCompressed }
    : { type: 'join', text: $('join-text').value, files: joinFiles, keepCompressed };
  start('join', message, (data) => {
    finish();
    // Both given: the files were joined, and the page says so.
    const used =
      fromFiles && textToo ? ' The dropped files were joined; the pasted text was left aside.' : '';
    if (!data.ok) {
      say('join-status', data.message + used, 'error');
      $('join-status').focus();
      return;
    }
    const { text, kind, action } = joinVerdict({ ...data, fromText: !fromFiles });
    const inflated = data.inflated
      ? ' The set held the file compressed (gzip): it was inflated, its CRC-32 and length checked.'
      : '';
    say('join-status', text + inflated + used, kind);
    if (action === null) {
      $('join-status').focus();
      return;
    }
    // Without the set's checksum file the name is the parts' own: offered to be changed.
    const named =
      (data.checksum !== null && data.checksum.verdict === 'match') ||
      (data.checksum === null && Boolean(data.recovery && data.recovery.matched));
    $('join-rename-field').hidden = named;
    $('join-rename').value = data.name;
    joined = { ...data, fromText: !fromFiles, request: message, action };
    $('join-name').textContent = data.name;
    $('join-size').textContent = sizeText(data.size);
    showJoinAction();
    showRebuiltParts(data.rebuiltParts || []);
    $('join-result').hidden = false;
    $('join-download').focus();
  });
});

function chosenName() {
  const typed = $('join-rename').value.trim();
  return $('join-rename-field').hidden || typed === '' ? joined.name : typed;
}

// The join's button says what it does and to which file: "Download report.txt", "Save
// report.txt to a file…", with the name typed in the field as it is typed.
function showJoinAction() {
  const name = chosenName();
  const [verb, ...rest] = joined.action.split(' ');
  const words = [verb, name, ...rest].join(' ');
  $('join-download').textContent = words;
}
$('join-rename').addEventListener('input', () => joined && showJoinAction());

// A file too large to hold: the join again, into the file the person chooses.
async function saveJoined() {
  let handle;
  try {
    handle = await window.showSaveFilePicker({ suggestedName: chosenName() });
  } catch (error) {
    if (error.name !== 'AbortError')
      say(
        'join-status',
        `The browser did not let the page save the file: ${error.message}`,
        'error',
      );
    return;
  }
  const { request, size, digest } = joined;
  const from = partsWords(joined);
  start(
    'save',
    {
      type: 'save',
      files: request.files,
      text: request.text,
      handle,
      size,
      digest,
      keepCompressed: request.keepCompressed,
    },
    (data) => {
      finish();
      if (!data.ok) say('join-status', data.message, 'error');
      else
        say(
          'join-status',
          `Saved ${data.name}: ${sizeText(data.size)}, joined from ${from}.`,
          'ok',
        );
    },
  );
}

$('join-download').addEventListener('click', () => {
  if (joined === null) return;
  if (joined.blob !== null) offer(joined.blob, chosenName());
  else saveJoined();
});
// The footer's link opens the help it points to.
$('help-link').addEventListener('click', () => ($('help').open = true));
updateButtons();
