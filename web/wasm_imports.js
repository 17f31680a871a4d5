// The page's side of the C interface (web/*_api.cpp): the worker passes an object with
// `source` and `sink` when it creates the module, and these imports forward to it. The
// source answers with promises; the module waits for them (Asyncify), so a file is read
// without blocking the worker and the next slice can be on its way while one is worked on.
// The join's output may hold the module back in the same way while it is behind.
mergeInto(LibraryManager.library, {
  tp_source_open: function (name, length) {
    const nameBytes = HEAPU8.slice(name, name + length);
    return Asyncify.handleAsync(async () => ((await Module.pageIo.source.open(nameBytes)) ? 1 : 0));
  },
  tp_source_read: function (into, capacity) {
    return Asyncify.handleAsync(async () => {
      const bytes = await Module.pageIo.source.read(capacity);
      HEAPU8.set(bytes, into);
      return bytes.length;
    });
  },
  tp_source_expect: function (name, length) {
    const source = Module.pageIo.source;
    if (source.expect) source.expect(HEAPU8.slice(name, name + length));
  },
  tp_sink_open: function (index, name, length) {
    Module.pageIo.sink.open(index, HEAPU8.slice(name, name + length));
  },
  tp_sink_write: function (bytes, length) {
    Module.pageIo.sink.write(HEAPU8.subarray(bytes, bytes + length));
  },
  tp_sink_set_bytes: function (bytes, length) {
    const sink = Module.pageIo.sink;
    if (sink.setBytes) sink.setBytes(HEAPU8.subarray(bytes, bytes + length));
  },
  // A sink whose `behind()` answers with a promise (a file being written, with bytes still on
  // their way) holds the module until it settles. The module calls an import again when it
  // resumes; that call only ends the wait.
  tp_sink_wait: function () {
    if (Asyncify.state !== Asyncify.State.Normal) return Asyncify.handleAsync(async () => {});
    const sink = Module.pageIo.sink;
    const wait = sink.behind && sink.behind();
    if (wait) return Asyncify.handleAsync(() => wait);
  },
});
