// The page's side of the C interface (web/wasm_api.cpp): the worker passes an object with
// `source` and `sink` when it creates the module, and these imports forward to it.
mergeInto(LibraryManager.library, {
  tp_source_open: function (name, length) {
    return Module.pageIo.source.open(HEAPU8.slice(name, name + length)) ? 1 : 0;
  },
  tp_source_read: function (into, capacity) {
    return Module.pageIo.source.read(HEAPU8.subarray(into, into + capacity));
  },
  tp_sink_open: function (index, name, length) {
    Module.pageIo.sink.open(index, HEAPU8.slice(name, name + length));
  },
  tp_sink_write: function (bytes, length) {
    Module.pageIo.sink.write(HEAPU8.subarray(bytes, bytes + length));
  },
});
