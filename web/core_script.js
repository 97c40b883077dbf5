// Turns wasm2js's output (an ES module) into vidro-core-script.js, a classic
// script that defines VidroCoreScript(imports): each call makes one instance
// of the core, its exports as the WebAssembly module's. Fails when the code
// would evaluate a string, which a page's policy without 'unsafe-eval'
// refuses.
//   node web/core_script.js CORE.mjs OUT.js
'use strict';
const fs = require('fs');

const [input, out] = process.argv.slice(2);
if (!input || !out) {
  console.error('usage: node web/core_script.js CORE.mjs OUT.js');
  process.exit(2);
}
const text = fs.readFileSync(input, 'utf8');
const end = text.indexOf('\nvar retasmFunc = asmFunc(');
if (end < 0 || !/function asmFunc\(env\)/.test(text)) {
  console.error(input + ': not the wasm2js output this script knows');
  process.exit(1);
}
// The imports are handed in; the exports are what asmFunc returns.
const body = text.slice(0, end).replace(/^import \{ \w+(?: as \w+)? \} from '[^']*';\n/gm, '');
if (/\bimport\b|\bexport\b/.test(body.replace(/\/\/.*$/gm, ''))) {
  console.error(input + ': a module statement is left');
  process.exit(1);
}
if (/\beval\s*\(|\bFunction\s*\(|setTimeout\s*\(\s*['"`]/.test(body)) {
  console.error(input + ': the code evaluates a string');
  process.exit(1);
}
const script =
  '// vidro-core-script.js: the player core (web/core) as JavaScript, made by\n' +
  "// Binaryen's wasm2js and web/core_script.js, for pages whose policy refuses\n" +
  '// WebAssembly. VidroCoreScript(imports) gives one instance\'s exports.\n' +
  '(function (global) {\n' +
  'global.VidroCoreScript = function (imports) {\n' +
  body +
  '\nreturn asmFunc(imports);\n};\n' +
  '})(typeof globalThis !== \'undefined\' ? globalThis : this);\n';
fs.writeFileSync(out + '.tmp', script);
fs.renameSync(out + '.tmp', out);
