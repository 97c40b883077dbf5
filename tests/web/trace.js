// The WebAssembly core against the native program: for every file named
// (files, or every file under folders), the core under Node must give the
// same --trace as the native vidro, line for line.
//   node tests/web/trace.js VIDRO CORE.wasm FILE|DIR...
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const VidroCore = require('../../web/vidro_core.js');

function filesOf(names) {
  const files = [];
  for (const name of names) {
    if (!fs.existsSync(name)) continue;
    if (fs.statSync(name).isDirectory()) {
      for (const entry of fs.readdirSync(name).sort()) {
        const full = path.join(name, entry);
        if (fs.statSync(full).isDirectory()) files.push(...filesOf([full]));
        else if (!/\.(md|lzh|lzs|pma)$/i.test(entry)) files.push(full);
      }
    } else files.push(name);
  }
  return files;
}

async function main() {
  const [vidro, wasm, ...names] = process.argv.slice(2);
  const bytes = fs.readFileSync(wasm);
  const files = filesOf(names);
  if (files.length === 0) throw new Error('no files to compare');
  let failed = 0;
  for (const file of files) {
    // A fresh core for every file, as a page has.
    const core = await VidroCore.load(bytes);
    core.open(fs.readFileSync(file), 8, 16);
    const lines = [core.traceLine()];
    while (core.step()) lines.push(core.traceLine());
    const web = lines.join('');
    const native = execFileSync(vidro, ['--trace', file], { maxBuffer: 1 << 30 }).toString();
    if (web === native) continue;
    ++failed;
    const a = native.split('\n');
    const b = web.split('\n');
    let i = 0;
    while (i < a.length && a[i] === b[i]) ++i;
    console.log('DIFFERS: ' + file + '\n  native: ' + a[i] + '\n  web:    ' + b[i]);
  }
  console.log('trace: ' + (files.length - failed) + ' of ' + files.length + ' files the same');
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
