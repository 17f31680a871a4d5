// The page's side of the C interface (web/*_api.cpp): the worker passes an object with
// `source` and `sink` when it creates the module, and these imports forward to it. The
// source answers with promises; the module waits for them (Asyncify), so a file is read
// without blocking the worker and the next slice can be on its way while one is worked on.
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
});
