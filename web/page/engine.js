// The worker's handle on the WebAssembly module: strings in and out, and the source and
// sink that the C interface (web/*_api.cpp) reads from and writes to. Knows nothing of
// the format; every name, header, part and message comes from the module.

const utf8 = new TextDecoder();

export async function loadEngine(createTextparts) {
  const io = { source: null, sink: null };
  const m = await createTextparts({ pageIo: io });

  function withStrings(strings, fn) {
    const pointers = strings.map((s) => {
      const length = m.lengthBytesUTF8(s) + 1;
      const p = m._malloc(length);
      m.stringToUTF8(s, p, length);
      return p;
    });
    try {
      return fn(...pointers);
    } finally {
      pointers.forEach((p) => m._free(p));
    }
  }
  function withBytes(bytes, fn) {
    const p = m._malloc(Math.max(bytes.length, 1));
    m.HEAPU8.set(bytes, p);
    try {
      return fn(p, bytes.length);
    } finally {
      m._free(p);
    }
  }
  // Calls `name` with C strings and byte arrays copied in; the module may wait on the
  // source in between, so the answer is a promise.
  async function call(name, source, sink, args) {
    const pointers = [];
    const cArgs = args.map((a) => {
      if (typeof a === 'number') return a;
      const bytes = typeof a === 'string' ? new TextEncoder().encode(`${a}\0`) : a;
      const p = m._malloc(Math.max(bytes.length, 1));
      m.HEAPU8.set(bytes, p);
      pointers.push(p);
      return p;
    });
    io.source = source;
    io.sink = sink || { open() {}, write() {} };
    try {
      return await m.ccall(
        name,
        'number',
        cArgs.map(() => 'number'),
        cArgs,
        { async: true },
      );
    } finally {
      io.source = null;
      io.sink = null;
      pointers.forEach((p) => m._free(p));
    }
  }
  const message = () => m.UTF8ToString(m._tp_message());

  return {
    codePath: () => m.UTF8ToString(m._tp_code_path()),
    forceCodePath: (name) => withStrings([name], (p) => m._tp_force_code_path(p) !== 0),
    levelPartSize: (level) => m._tp_level_part_size(level),
    minPartSize: () => m._tp_min_part_size(),
    maxParts: () => m._tp_max_parts(),
    setName: (baseName) => withStrings([baseName], (p) => m.UTF8ToString(m._tp_set_name(p))),
    partName: (baseName, index) =>
      withStrings([baseName], (p) => m.UTF8ToString(m._tp_part_name(p, index))),
    // '' when the set code field's text can be a set code, else why not, in the page's words.
    checkCode: (text) => withStrings([text], (p) => (m._tp_check_code(p) === 0 ? '' : message())),
    // The Characters per part field read as tparts reads a size: { size } or { fault }, the
    // fault's name ("too_small") for the page to put in its words.
    parseSize: (text) =>
      withStrings([text], (p) =>
        m._tp_parse_size(p) === 0 ? { size: m._tp_answer_part_size() } : { fault: message() },
      ),
    // The Most parts field read as tparts reads -n: { parts } or { message }.
    parseMostParts: (text) =>
      withStrings([text], (p) =>
        m._tp_parse_most_parts(p) === 0 ? { parts: m._tp_answer_parts() } : { message: message() },
      ),

    // The fit check: partSize 0 for the smallest level that fits in `maxParts`.
    async plan(source, baseName, partSize, maxParts) {
      const code = await call('tp_split_plan', source, null, [baseName, partSize, maxParts]);
      return {
        fits: code === 0,
        readable: code !== 2,
        partSize: m._tp_answer_part_size(),
        parts: m._tp_answer_parts(),
        message: message(),
      };
    },
    // The fit check with the split at its likely size in the same pass: `written` when the
    // set went to `sink` at the size that fits; otherwise what went there is void, and
    // split() makes the set when it `fits`.
    async planAndSplit(source, sink, baseName, partSize, maxParts, codeBytes, fileSize) {
      const args = [baseName, partSize, maxParts, codeBytes, fileSize];
      const code = await call('tp_plan_and_split', source, sink, args);
      return {
        fits: code === 0 || code === 4,
        written: code === 0,
        partSize: m._tp_answer_part_size(),
        parts: m._tp_answer_parts(),
        message: message(),
      };
    },
    recoveryCheck: (text) =>
      withStrings([text], (p) => (m._tp_recovery_check(p) === 0 ? '' : message())),
    // Plans the recovery parts beside the next split; { parts, words } or { message }.
    async recoveryPlan(text, baseName, codeBytes, partSize, dataParts) {
      const args = [text, baseName, codeBytes, partSize, dataParts];
      const code = await call('tp_recovery_plan', null, null, args);
      return code === 0
        ? { parts: m._tp_answer_parts(), words: message() }
        : { message: message() };
    },
    async recoveryWrite(sink, baseName, partDigests, fileDigest, fileSize) {
      const args = [baseName, partDigests, fileDigest, fileSize];
      const code = await call('tp_recovery_write', null, sink, args);
      return { ok: code === 0, parts: m._tp_answer_parts(), message: message() };
    },
    async split(source, sink, baseName, partSize, maxParts, codeBytes) {
      const code = await call('tp_split', source, sink, [baseName, partSize, maxParts, codeBytes]);
      return { ok: code === 0, parts: m._tp_answer_parts(), message: message() };
    },
    // After split(), or planAndSplit() with `written`: where part `index` is made again from,
    // as { offset, point }: the file from `offset` on and the split's state there (null for
    // the file's start).
    resumePoint(index) {
      const p = m._tp_resume_point(index);
      const point = p === 0 ? null : m.HEAPU8.slice(p, p + m._tp_resume_point_size());
      return { offset: m._tp_resume_point_offset(p), point };
    },
    // Part `index` of that split alone, from `source` reading the file from the point's
    // offset on.
    async splitPart(source, sink, baseName, partSize, maxParts, codeBytes, index, point) {
      const args = [baseName, partSize, maxParts, codeBytes, index, point === null ? 0 : point];
      const code = await call('tp_split_part', source, sink, args);
      return { ok: code === 0, message: message() };
    },
    // The checksum line tparts writes for the file `name` with the SHA-256 `hexDigest`.
    checksumLine: (hexDigest, name) =>
      withStrings([hexDigest, name], (d, n) => m.UTF8ToString(m._tp_checksum_line(d, n))),
    // A checksum file's bytes, read as tparts reads them: { ok, digest, name } or
    // { ok: false, reason } ("holds no checksum line").
    readChecksum(bytes) {
      return withBytes(bytes, (p, n) =>
        m._tp_read_checksum(p, n) === 0
          ? {
              ok: true,
              digest: m.UTF8ToString(m._tp_answer_digest()),
              name: m.UTF8ToString(m._tp_answer_name()),
            }
          : { ok: false, reason: message() },
      );
    },
    // The recovery parts among `names` read, and each data part file of their set written
    // to `sink` as its characters, to be hashed: { found: false } without recovery parts,
    // { found: true, files } with how many were written, or { ok: false, message }.
    async recoverySurvey(source, sink, names) {
      const code = await call('tp_recovery_survey', source, sink, [names.join('\n')]);
      if (code === 5) return { found: false };
      if (code !== 0) return { found: true, ok: false, message: message() };
      return { found: true, ok: true, files: m._tp_answer_parts() };
    },
    // Given those files' SHA-256 (32 bytes each, in their order): the set judged, and its
    // lost or damaged data parts rebuilt into `sink`. { ok, message, rebuilt, holders,
    // digest, size, name } (holders: per part, its name, a tab and the file that holds it,
    // nothing for a rebuilt one); { usable: false, message, files } when no recovery part could be used (files:
    // the set's data part files).
    async recoveryRebuild(source, sink, digests) {
      const code = await call('tp_recovery_rebuild', source, sink, [digests]);
      const files = () => m.UTF8ToString(m._tp_answer_name()).split('\n').slice(0, -1);
      if (code === 5) return { usable: false, message: message(), files: files() };
      if (code !== 0) return { usable: true, ok: false, message: message() };
      return {
        usable: true,
        ok: true,
        message: message(),
        rebuilt: m._tp_answer_parts(),
        holders: files(),
        digest: m.UTF8ToString(m._tp_answer_digest()),
        size: m._tp_answer_size(),
        name: m.UTF8ToString(m._tp_answer_set_name()),
      };
    },
    // `names`: the part files' names; none for one pasted text. A compressed set is inflated
    // (`inflated`) unless `keepCompressed` asks for its .gz.
    async join(source, sink, names, keepCompressed = false) {
      const code = await call('tp_join', source, sink, [names.join('\n'), keepCompressed ? 1 : 0]);
      return {
        ok: code === 0,
        inflated: code === 0 && message() === 'inflated',
        name: m.UTF8ToString(m._tp_answer_name()),
        setName: m.UTF8ToString(m._tp_answer_set_name()),
        size: m._tp_answer_size(),
        parts: m._tp_answer_parts(),
        message: message(),
      };
    },
  };
}

export function nameOf(bytes) {
  return utf8.decode(bytes);
}
