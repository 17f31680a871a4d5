// ESLint's checks of the page's JavaScript: the page and its worker, the Emscripten library
// of imports, and the Node scripts around them (bundling, speed figures, the page's tests).
// scripts/lint.sh runs it from the source root.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  // The page and what it shares with its worker (engine.js, text_bytes.js).
  { files: ['web/page/**/*.js'], languageOptions: { globals: globals.browser } },
  { files: ['web/page/worker.js'], languageOptions: { globals: globals.worker } },
  // Emscripten's library format: a script, on the names the glue code defines.
  {
    files: ['web/wasm_imports.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        mergeInto: 'readonly',
        LibraryManager: 'readonly',
        Module: 'readonly',
        HEAPU8: 'readonly',
        Asyncify: 'readonly',
      },
    },
  },
  // Node scripts; the tests also hand functions to the browser (page.evaluate), which run there.
  { files: ['web/*.mjs'], languageOptions: { globals: globals.node } },
  {
    files: ['tests/web/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
